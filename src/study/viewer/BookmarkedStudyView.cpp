/*
 * Turns a stored bookmark into something on screen. The constructor splits two cases: a
 * whole-Lernit bookmark gets its page built at once and needs no search, while the others get a
 * status page and a search that starts on first show. The search, runOpen(), writes its outcome
 * into Private as a component with siblings or as an error message, and showState() then draws
 * whatever is stored there, so results must be stored before showState() is called. Retry and the
 * closing account sheet lead back into the same search.
 */
#include "BookmarkedStudyView.h"

#include "LernitComponentViewer.h"
#include "StudyViewerTexts.h"
#include "account/AuthenticationStore.h"
#include "catalogue/CatalogStore.h"
#include "core/DetachedTasks.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningStore.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/ClampedText.h"
#include "ui/views/ContentUnavailableView.h"
#include "ui/views/SchemeBackground.h"
#include "ui/views/SymbolButton.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace study {

// The widgets are plain pointers because their Qt parent deletes them; Private frees none of them.
struct BookmarkedStudyView::Private
{
    Private(learning::AnchoredBookmark b, Stores s, StudyNavigator &n)
        : bookmark(std::move(b)), env(s), navigator(n) { }

    learning::AnchoredBookmark bookmark;
    Stores env;
    StudyNavigator &navigator;
    // Empty until a run has found the bookmarked component. Once set, showState() shows the viewer
    // and no longer the status page, even if a later run stores an error.
    std::optional<catalogue::LernitComponent> component;
    QList<catalogue::LernitComponent> siblings;
    std::optional<QUrl> localURL;
    std::optional<QString> errorMessage;
    bool shownOnce = false;

    QStackedLayout *stack = nullptr;
    // Stays null for a whole-Lernit bookmark, which is how showState() knows that it has nothing
    // to update.
    QWidget *statusPage = nullptr;
    QWidget *progress = nullptr;
    ui::ContentUnavailableView *failure = nullptr;
    QPushButton *signInButton = nullptr;
    LernitComponentViewer *viewer = nullptr;
    // Opens again once the account sheet has gone; cut when the view goes first.
    QMetaObject::Connection reopenAfterSheet;
};

BookmarkedStudyView::BookmarkedStudyView(
    learning::AnchoredBookmark bookmark, Stores stores, StudyNavigator &navigator, QWidget *parent)
    : QWidget(parent), d(std::make_unique<Private>(std::move(bookmark), stores, navigator))
{
    setObjectName(QStringLiteral("bookmarked-study-view"));
    ui::fillWithSchemeColor(this, ui::NamedColor::VCanvas);
    d->stack = new QStackedLayout(this);

    // Everything a whole-Lernit bookmark needs is built in this branch, and the early return
    // leaves the status widgets null and the account signal unconnected.
    if (d->bookmark.anchor.kind() == learning::LearningAnchor::Kind::Lernit) {
        auto *page = new QWidget(this);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *bar = new QHBoxLayout;
        bar->setContentsMargins(8, 4, 8, 4);
        auto *done = new ui::SymbolButton(
            ui::SymbolButton::Content::TextOnly, {}, texts::done(), ui::NamedColor::VAccentText, page);
        done->setObjectName(QStringLiteral("bookmark-done"));
        done->setFont(ui::VarnelTheme::font(17, QFont::DemiBold));
        connect(done, &QAbstractButton::clicked, this, &BookmarkedStudyView::dismiss);
        bar->addWidget(done);
        bar->addStretch(1);
        column->addLayout(bar);
        QWidget *lernitPage = d->navigator.lernitPage({lernit(), texts::backToLernits(), std::nullopt, std::nullopt});
        if (lernitPage)
            column->addWidget(lernitPage, 1); // the layout takes it over
        else
            column->addStretch(1);
        d->stack->addWidget(page);
        return;
    }
    buildStatusPage();
    // A phase change only redraws, which shows or hides the sign-in button; it starts no search.
    // This and the first showState() come after buildStatusPage(), because showState() leaves at
    // once while statusPage is null.
    connect(&d->env.authentication, &account::AuthenticationStore::phaseChanged, this, &BookmarkedStudyView::showState);
    showState();
}

BookmarkedStudyView::~BookmarkedStudyView()
{
    // A sheet still open is one of our children and goes after this body: it must not start a run.
    disconnect(d->reopenAfterSheet);
}

// Puts the spinner and the failure notice in one column with the same stretch; showState() hides
// one of them, so the other gets all the room under the bar.
void BookmarkedStudyView::buildStatusPage()
{
    d->statusPage = new QWidget(this);
    d->statusPage->setObjectName(QStringLiteral("bookmark-status"));
    auto *column = new QVBoxLayout(d->statusPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    auto *done = new ui::SymbolButton(
        ui::SymbolButton::Content::TextOnly, {}, texts::done(), ui::NamedColor::VAccentText, d->statusPage);
    done->setObjectName(QStringLiteral("bookmark-done"));
    done->setFont(ui::VarnelTheme::font(17, QFont::DemiBold));
    connect(done, &QAbstractButton::clicked, this, &BookmarkedStudyView::dismiss);
    bar->addWidget(done);
    auto *title = new ui::ClampedText(d->bookmark.componentTitle.value_or(d->bookmark.lernitTitle), d->statusPage);
    title->setObjectName(QStringLiteral("bookmark-title"));
    title->setRole(ui::ClampedText::Role::Heading);
    title->setFont(ui::VarnelTheme::font(ui::TextStyle::Headline));
    title->setMaximumLines(1);
    title->setAlignment(Qt::AlignHCenter);
    // An ignored width keeps a long title from widening the page: it gets what the row leaves and
    // stays on one line.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(title, 1, Qt::AlignVCenter);
    // Empty room as wide as the Done button balances the row, so the title sits about in the
    // middle: with a button 60 wide, 60 stay free on the right.
    bar->addSpacing(done->sizeHint().width());
    column->addLayout(bar);

    d->progress = new QWidget(d->statusPage);
    d->progress->setObjectName(QStringLiteral("bookmark-opening"));
    auto *progressColumn = new QVBoxLayout(d->progress);
    progressColumn->setSpacing(12);
    progressColumn->addStretch(1);
    progressColumn->addWidget(
        new ui::ActivityIndicator(ui::NamedColor::VInkSecondary, 24, d->progress), 0, Qt::AlignHCenter);
    auto *opening = new ui::ClampedText(texts::openingBookmark(), d->progress);
    opening->setFont(ui::VarnelTheme::font(ui::TextStyle::Footnote));
    opening->setColor(ui::NamedColor::VInkSecondary);
    opening->setAlignment(Qt::AlignHCenter);
    progressColumn->addWidget(opening, 0, Qt::AlignHCenter);
    progressColumn->addStretch(1);
    d->progress->setAccessibleName(texts::openingBookmark());
    column->addWidget(d->progress, 1);

    d->failure = new ui::ContentUnavailableView(
        QStringLiteral("bookmark"), ui::NamedColor::VInkSecondary, texts::couldNotOpenBookmark(), d->statusPage);
    d->failure->setObjectName(QStringLiteral("bookmark-failed"));
    d->signInButton = d->failure->addAction(texts::signIn(), QStringLiteral("bookmark-sign-in"));
    connect(d->signInButton, &QPushButton::clicked, this, &BookmarkedStudyView::presentAccount);
    QPushButton *retry = d->failure->addAction(texts::tryAgain(), QStringLiteral("bookmark-try-again"));
    retry->setStyle(ui::VarnelSecondaryButtonStyle::shared());
    connect(retry, &QPushButton::clicked, this, [this] { core::startDetached(open()); });
    column->addWidget(d->failure, 1);
    d->stack->addWidget(d->statusPage);
}

const learning::AnchoredBookmark &BookmarkedStudyView::bookmark() const
{
    return d->bookmark;
}

// Returns the first match by id and has an answer even when no store knows it: then the result
// carries just the id, the bookmark's title and the isLernit flag. The stores are asked anew on
// each call, so a later call can return a fuller Lernit than an earlier one.
catalogue::Lernit BookmarkedStudyView::lernit() const
{
    const qint64 id = d->bookmark.lernitID;
    for (const catalogue::Lernit &enrolled : d->env.authentication.enrolledLernits()) {
        if (enrolled.id() == id)
            return enrolled;
    }
    for (const catalogue::Lernit &listed : d->env.catalog.lernits()) {
        if (listed.id() == id)
            return listed;
    }
    if (std::optional<catalogue::Lernit> saved = d->env.learning.savedLernit(id))
        return *saved;
    catalogue::Lernit::Fields fields;
    fields.id = id;
    fields.title = d->bookmark.lernitTitle;
    fields.isLernit = true;
    return catalogue::Lernit(fields);
}

const std::optional<catalogue::LernitComponent> &BookmarkedStudyView::component() const
{
    return d->component;
}

const QList<catalogue::LernitComponent> &BookmarkedStudyView::siblings() const
{
    return d->siblings;
}

const std::optional<QUrl> &BookmarkedStudyView::localURL() const
{
    return d->localURL;
}

const std::optional<QString> &BookmarkedStudyView::errorMessage() const
{
    return d->errorMessage;
}

LernitComponentViewer *BookmarkedStudyView::viewer() const
{
    return d->viewer;
}

// Hands a guarded pointer to a static coroutine. A member coroutine would resume on a raw this
// that may be gone, while the QPointer, kept in the coroutine's frame, turns null when the view is
// destroyed.
QCoro::Task<> BookmarkedStudyView::open()
{
    return runOpen(QPointer<BookmarkedStudyView>(this));
}

// Tries the downloaded file first and the platform second. The view can be destroyed during each
// co_await, so self is tested after every one before it is used again.
QCoro::Task<> BookmarkedStudyView::runOpen(QPointer<BookmarkedStudyView> self)
{
    if (!self || self->d->bookmark.anchor.kind() == learning::LearningAnchor::Kind::Lernit)
        co_return;
    // Valid only up to the first co_await, since it refers into the view; after that the state is
    // reached through self again.
    Private &d = *self->d;
    // Clearing the old message first lets showState() swap the failure notice for the spinner
    // while a retry runs.
    d.errorMessage.reset();
    self->showState();
    const qint64 lernitID = d.bookmark.lernitID;
    const qint64 componentID = d.bookmark.anchor.componentID();

    // A downloaded file opens offline, signed out, with the Lernit's other downloads around it.
    if (const std::optional<learning::DownloadedComponentRecord> record
        = d.env.downloads.record(lernitID, componentID)) {
        // A record without a local file does not end the search: it falls through to the
        // platform's list below.
        if (const std::optional<QUrl> file = d.env.downloads.localURL(*record)) {
            d.localURL = file;
            d.siblings.clear();
            // Only records of this Lernit become steps: with components 1 and 3 of it downloaded
            // and component 5 of another, siblings holds 1 and 3, in the order records() gives
            // them.
            for (const learning::DownloadedComponentRecord &each : d.env.downloads.records()) {
                if (each.lernitID == lernitID)
                    d.siblings.append(each.component);
            }
            d.component = record->component;
            self->showState();
            co_return;
        }
    }

    // Taken out before the first suspension: the store outlives the view, so it can be used
    // without going through self.
    account::AuthenticationStore *authentication = &d.env.authentication;
    // Awaited before the phase is read, so that a session restored here already counts in the
    // check below.
    co_await authentication->restoreSession();
    if (!self)
        co_return;
    if (authentication->phase() != account::AuthenticationStore::Phase::signedIn) {
        self->d->errorMessage = texts::signInToOpen();
        self->showState();
        co_return;
    }
    auto components = co_await authentication->components(lernitID);
    if (!self)
        co_return;
    // Taken after the last suspension, so this reference stays valid to the end of the run.
    Private &after = *self->d;
    if (!components) {
        after.errorMessage = components.error().message();
    } else {
        const QList<catalogue::LernitComponent> &list = *components;
        const auto found = std::find_if(list.cbegin(), list.cend(),
            [componentID](const catalogue::LernitComponent &c) { return c.id == componentID; });
        // The list came but lacks the bookmarked id; only the message is set, and component and
        // siblings stay as they were.
        if (found == list.cend()) {
            after.errorMessage = texts::noLongerAvailable();
        } else {
            after.siblings = list;
            after.component = *found;
        }
    }
    self->showState();
}

// Draws what Private holds, a found component before any message. It can be called at every
// change, because it builds a viewer only when the content differs.
void BookmarkedStudyView::showState()
{
    if (!d->statusPage)
        return;
    if (d->component) {
        // Keeps the viewer when neither the component nor the list around it has changed;
        // otherwise a mere phase change would throw away the place the learner has reached.
        // context() is dereferenced unchecked because every viewer made here is given a context.
        const bool same = d->viewer && d->viewer->component() == *d->component
            && d->viewer->context()->orderedComponents == d->siblings;
        if (!same) {
            ComponentStudyContext context;
            context.lernitID = d->bookmark.lernitID;
            context.lernitTitle = d->bookmark.lernitTitle;
            context.courseID = d->bookmark.courseID;
            context.orderedComponents = d->siblings;
            context.lernit = lernit();
            auto *viewer = new LernitComponentViewer(
                *d->component, d->localURL, context, d->bookmark.anchor, d->env, d->navigator, this);
            connect(viewer, &LernitComponentViewer::dismissRequested, this, &BookmarkedStudyView::dismiss);
            // The earlier viewer leaves the stack at once but is deleted from the event loop, so a
            // call that began in one of its own signals can still return into it.
            if (d->viewer) {
                d->stack->removeWidget(d->viewer);
                d->viewer->deleteLater();
            }
            d->viewer = viewer;
            d->stack->addWidget(viewer);
        }
        d->stack->setCurrentWidget(d->viewer);
        Q_EMIT stateChanged();
        return;
    }
    // No message means that the search is running or has not started yet; both show the spinner.
    d->progress->setVisible(!d->errorMessage);
    d->failure->setVisible(d->errorMessage.has_value());
    d->failure->setDescription(d->errorMessage.value_or(QString()));
    // Needs both an account sheet to present and a learner who is not signed in. A signed-in
    // learner whose component is gone sees only the retry button.
    d->signInButton->setVisible(d->navigator.canPresentAccount()
        && d->env.authentication.phase() != account::AuthenticationStore::Phase::signedIn);
    d->stack->setCurrentWidget(d->statusPage);
    Q_EMIT stateChanged();
}

void BookmarkedStudyView::presentAccount()
{
    if (!d->navigator.canPresentAccount())
        return;
    QDialog *sheet = d->navigator.presentAccount(this);
    if (!sheet)
        return;
    // Cuts the link to an earlier sheet first, so that only the newest one can start a run.
    disconnect(d->reopenAfterSheet);
    // The destroyed signal comes however the sheet ends, so the search also runs when the learner
    // did not sign in; runOpen() checks the phase itself.
    d->reopenAfterSheet = connect(sheet, &QObject::destroyed, this, [this] { core::startDetached(open()); });
}

// The signal goes out while the view is still open; a view shown by presentFullWindowCover() is
// deleted once closed.
void BookmarkedStudyView::dismiss()
{
    Q_EMIT dismissRequested();
    close();
}

void BookmarkedStudyView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the view reappears, and only the first may start the search.
    if (!d->shownOnce) {
        d->shownOnce = true;
        core::startDetached(open());
    }
}

} // namespace study
