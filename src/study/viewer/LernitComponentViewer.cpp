/*
 * Joins the study session, the surface that shows the component, the Ask-AI host and the bars into
 * one window. The session holds the study state: clicks and reports from the widgets go to it, and
 * its signals come back to redraw them, through refreshControls() for the bars and
 * showDocumentState() for the document. The widgets therefore follow the session and decide little
 * themselves. Loading waits for the first show, and positions are flushed when the viewer hides,
 * is done or is destroyed.
 */
#include "LernitComponentViewer.h"

#include "AIStudyContext.h"
#include "AskAIHost.h"
#include "DocumentPane.h"
#include "StudyBar.h"
#include "StudyContextHeader.h"
#include "StudyNavigator.h"
#include "StudySession.h"
#include "StudySurfaceHost.h"
#include "StudyViewerTexts.h"
#include "study/pdf/DocumentStudyLoader.h"
#include "study/pdf/views/DocumentStudyViewer.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SchemeBackground.h"
#include "ui/views/SymbolButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace study {

// Plain pointers to objects that live in the viewer's Qt tree, so Private deletes nothing.
struct LernitComponentViewer::Private
{
    StudySession *session = nullptr;
    AskAIHost *askAI = nullptr;
    bool shownOnce = false;

    ui::SymbolButton *doneButton = nullptr;
    ui::ClampedText *titleLabel = nullptr;
    ui::SymbolButton *bookmarkButton = nullptr;
    ui::SymbolButton *askAIButton = nullptr;
    ui::SymbolButton *searchButton = nullptr;
    StudyContextHeader *header = nullptr;
    StudySurfaceHost *surfaceHost = nullptr;
    // Null until the first document is ready, so each use has to test it; showDocumentState()
    // makes it once and then reuses it.
    DocumentStudyViewer *pageView = nullptr;
    StudyBar *studyBar = nullptr;
};

LernitComponentViewer::LernitComponentViewer(catalogue::LernitComponent component, std::optional<QUrl> localURL,
    std::optional<ComponentStudyContext> context, std::optional<learning::LearningAnchor> initialAnchor,
    StudyEnvironment environment, StudyNavigator &navigator, QWidget *parent)
    : QWidget(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("component-viewer"));
    d->session = new StudySession(
        std::move(component), std::move(localURL), std::move(context), std::move(initialAnchor), environment, this);
    // Before the first document arrives (prepare() runs when the viewer first shows).
    d->session->aiStudy()->setExtractorFactory(navigator.documentExtractors());
    // Made before buildLayout(), which places its divider and side host in the body row.
    d->askAI = new AskAIHost(this, navigator, d->session->aiStudy(), &environment.learning, d->session->hasContext());
    connect(d->askAI, &AskAIHost::showsAIChanged, this, &LernitComponentViewer::refreshControls);
    connect(d->askAI, &AskAIHost::sheetHeightChanged, this, &LernitComponentViewer::stateChanged);
    buildLayout();

    // Connected after buildLayout(), because these handlers reach into the header, the bars and
    // the surface host without testing them.
    connect(d->session, &StudySession::changed, this, &LernitComponentViewer::refreshControls);
    connect(d->session, &StudySession::componentSwitched, this, &LernitComponentViewer::componentSwitched);
    // The document side goes first, so listeners of the stateChanged that refreshControls() emits
    // find the pane already up to date.
    connect(d->session, &StudySession::documentStateChanged, this, [this] {
        showDocumentState();
        refreshControls();
    });
    connect(d->session, &StudySession::searchTermChanged, this, &LernitComponentViewer::applySearchTerm);
    connect(d->session, &StudySession::navigationRequested, this, [this] {
        applyNavigation();
        Q_EMIT stateChanged();
    });
    // Fills the window once before it is shown; nothing has loaded yet, so a document component
    // starts with the spinner.
    showSurface();
    refreshControls();
}

// The surface closes before the flush, so a position it reports while closing is still recorded
// and then written. The session is a child and is deleted only after this body, which is why it
// can still be used here.
LernitComponentViewer::~LernitComponentViewer()
{
    d->surfaceHost->closeSurface();
    // Closing the viewer writes what the throttle still holds.
    d->session->flushPositions();
}

// Stacks the toolbar, a body row and the study bar. In the body row, the header and surface share
// a column that takes all spare width, with the Ask-AI divider and side host to its right.
void LernitComponentViewer::buildLayout()
{
    ui::fillWithSchemeColor(this, ui::NamedColor::VCanvas);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("component-toolbar"));
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(8, 4, 8, 4);
    bar->setSpacing(4);
    d->doneButton = new ui::SymbolButton(
        ui::SymbolButton::Content::TextOnly, {}, texts::done(), ui::NamedColor::VAccentText, toolbar);
    d->doneButton->setObjectName(QStringLiteral("component-viewer-done"));
    d->doneButton->setFont(ui::VarnelTheme::font(17, QFont::DemiBold));
    connect(d->doneButton, &QAbstractButton::clicked, this, &LernitComponentViewer::done);
    bar->addWidget(d->doneButton);
    d->titleLabel = new ui::ClampedText({}, toolbar);
    d->titleLabel->setObjectName(QStringLiteral("component-viewer-title"));
    d->titleLabel->setRole(ui::ClampedText::Role::Heading);
    d->titleLabel->setFont(ui::VarnelTheme::font(ui::TextStyle::Headline));
    d->titleLabel->setMaximumLines(1);
    d->titleLabel->setAlignment(Qt::AlignHCenter);
    // Without the ignored width, a long title would set a minimum width for the whole window.
    d->titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    bar->addWidget(d->titleLabel, 1, Qt::AlignVCenter);
    d->bookmarkButton = new ui::SymbolButton(ui::SymbolButton::Content::SymbolOnly, QStringLiteral("bookmark"),
        texts::bookmarkThisPlace(), ui::NamedColor::VInkSecondary, toolbar);
    d->bookmarkButton->setObjectName(QStringLiteral("component-bookmark-button"));
    connect(d->bookmarkButton, &QAbstractButton::clicked, this, &LernitComponentViewer::toggleBookmark);
    bar->addWidget(d->bookmarkButton);
    d->askAIButton = new ui::SymbolButton(ui::SymbolButton::Content::SymbolAndText, QStringLiteral("sparkles"),
        texts::askAI(), ui::NamedColor::VInkSecondary, toolbar);
    d->askAIButton->setObjectName(QStringLiteral("component-ask-ai"));
    // Asks for the present state at each click, so the button also closes a panel that was opened
    // by setShowsAI().
    connect(d->askAIButton, &QAbstractButton::clicked, this, [this] { setShowsAI(!showsAI()); });
    bar->addWidget(d->askAIButton);
    d->searchButton = new ui::SymbolButton(ui::SymbolButton::Content::SymbolOnly, QStringLiteral("magnifyingglass"),
        texts::searchThisDocument(), ui::NamedColor::VAccentText, toolbar);
    d->searchButton->setObjectName(QStringLiteral("component-search-button"));
    // Goes straight to the session; the field itself appears when refreshControls() reads
    // searchFieldShown().
    connect(d->searchButton, &QAbstractButton::clicked, d->session, &StudySession::toggleSearchField);
    bar->addWidget(d->searchButton);
    root->addWidget(toolbar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    d->header = new StudyContextHeader(this);
    column->addWidget(d->header);
    d->surfaceHost = new StudySurfaceHost(this);
    connect(
        d->surfaceHost, &StudySurfaceHost::videoPositionReported, this, &LernitComponentViewer::recordVideoPosition);
    connect(d->surfaceHost, &StudySurfaceHost::documentRetryRequested, this, &LernitComponentViewer::retryDocument);
    column->addWidget(d->surfaceHost, 1);
    body->addLayout(column, 1);
    body->addWidget(d->askAI->divider());
    body->addWidget(d->askAI->sideHost());
    root->addLayout(body, 1);

    d->studyBar = new StudyBar(this);
    // The neighbour is looked up at the time of the click, so after a switch the same button steps
    // on from the new component.
    connect(d->studyBar, &StudyBar::previousClicked, this, [this] { stepTo(previousComponent()); });
    connect(d->studyBar, &StudyBar::nextClicked, this, [this] { stepTo(nextComponent()); });
    connect(d->studyBar, &StudyBar::completionClicked, this, &LernitComponentViewer::setCompleted);
    // A typed term makes a round trip: the session stores it and signals, and applySearchTerm()
    // hands it to the page view. That way the term is kept even while no page view exists.
    connect(d->studyBar, &StudyBar::searchTermEdited, d->session, &StudySession::setSearchTerm);
    // Submitting the field moves on to the next match; before a document has been shown there is
    // nothing to search, and it does nothing.
    connect(d->studyBar, &StudyBar::searchSubmitted, this, [this] {
        if (d->pageView)
            d->pageView->showNextMatch();
    });
    root->addWidget(d->studyBar);
}

void LernitComponentViewer::setInitialAISheetHeight(AskAISheetHeight sheetHeight)
{
    d->askAI->setInitialSheetHeight(sheetHeight);
}
// The getters from here on read from the session or the Ask-AI host at each call. The viewer keeps
// no copy of their values, so there is nothing to bring in step after a switch.
const catalogue::LernitComponent &LernitComponentViewer::component() const
{
    return d->session->component();
}
const std::optional<ComponentStudyContext> &LernitComponentViewer::context() const
{
    return d->session->context();
}
const catalogue::LernitComponent &LernitComponentViewer::current() const
{
    return d->session->current();
}
const std::optional<QUrl> &LernitComponentViewer::currentLocalURL() const
{
    return d->session->currentLocalURL();
}
const std::optional<learning::LearningAnchor> &LernitComponentViewer::initialAnchor() const
{
    return d->session->initialAnchor();
}
StudySession *LernitComponentViewer::session() const
{
    return d->session;
}
AIStudyContext *LernitComponentViewer::aiStudy() const
{
    return d->session->aiStudy();
}

DocumentStudyLoader *LernitComponentViewer::documentLoader() const
{
    return d->session->documentLoader();
}

std::optional<learning::ComponentLearningPosition> LernitComponentViewer::savedPosition() const
{
    return d->session->savedPosition();
}

std::optional<qsizetype> LernitComponentViewer::currentIndex() const
{
    return d->session->currentIndex();
}

std::optional<catalogue::LernitComponent> LernitComponentViewer::previousComponent() const
{
    return d->session->previousComponent();
}

std::optional<catalogue::LernitComponent> LernitComponentViewer::nextComponent() const
{
    return d->session->nextComponent();
}

learning::LearningAnchor LernitComponentViewer::currentAnchor() const
{
    return d->session->currentAnchor();
}

bool LernitComponentViewer::isBookmarkSet() const
{
    return d->session->isBookmarkSet();
}
bool LernitComponentViewer::isCompletionShown() const
{
    return d->session->isCompletionShown();
}
bool LernitComponentViewer::showsAI() const
{
    return d->askAI->showsAI();
}

void LernitComponentViewer::setShowsAI(bool shows)
{
    d->askAI->setShowsAI(shows);
}

AskAISheetHeight LernitComponentViewer::aiSheetHeight() const
{
    return d->askAI->sheetHeight();
}

void LernitComponentViewer::setAISheetHeight(AskAISheetHeight sheetHeight)
{
    d->askAI->setSheetHeight(sheetHeight);
}

std::optional<qint64> LernitComponentViewer::navigationPage() const
{
    return d->session->navigationPage();
}
quint64 LernitComponentViewer::navigationToken() const
{
    return d->session->navigationToken();
}
int LernitComponentViewer::viewerWidth() const
{
    return d->askAI->viewerWidth();
}
const QString &LernitComponentViewer::searchTerm() const
{
    return d->session->searchTerm();
}
bool LernitComponentViewer::showsSearchField() const
{
    return d->session->showsSearchField();
}

void LernitComponentViewer::toggleBookmark()
{
    d->session->toggleBookmark();
}

void LernitComponentViewer::setCompleted(bool shownCompletion)
{
    d->session->setCompleted(shownCompletion);
}

// The target is empty when there is no neighbour on that side; refreshControls() disables the
// matching step button in that case.
void LernitComponentViewer::stepTo(std::optional<catalogue::LernitComponent> target)
{
    switchComponent(std::move(target));
}

void LernitComponentViewer::switchComponent(std::optional<catalogue::LernitComponent> target)
{
    d->session->switchComponent(std::move(target));
}

// Runs on the session's signal, when current() already names the new component, which
// showSurface() depends on. The search field is emptied first, so that no term from the component
// just left stays in the bar.
void LernitComponentViewer::componentSwitched()
{
    d->studyBar->setSearchTerm({});
    showSurface();
    refreshControls();
}

// Can run several times for one closing: done() calls it, close() then hides the viewer and calls
// it again, and the destructor flushes once more. It must therefore stay harmless when repeated.
void LernitComponentViewer::flushPositions()
{
    d->session->flushPositions();
}

void LernitComponentViewer::retryDocument()
{
    d->session->retryDocument();
}

// Flushes before the signal, so a presenter that reads saved positions in its handler finds the
// latest ones.
void LernitComponentViewer::done()
{
    flushPositions();
    Q_EMIT dismissRequested();
    close();
}

// Passes on the component named in the report and not current(), so a report that arrives around a
// switch keeps the component it was made for.
void LernitComponentViewer::recordVideoPosition(
    const catalogue::LernitComponent &component, double seconds, std::optional<double> duration, bool paused)
{
    d->session->recordVideoPosition(component, seconds, duration, paused);
}

void LernitComponentViewer::pageChanged(qint64 page, qint64 pageCount)
{
    d->session->recordPage(page, pageCount);
}

void LernitComponentViewer::selectionChanged(const std::optional<QString> &text, std::optional<qint64> page)
{
    d->session->setSelection(text, page);
}

// Lets the host choose the surface for the current component. Only a document needs a second step,
// since its pane has to be brought to the loader's present state; other kinds are done once the
// host has returned.
void LernitComponentViewer::showSurface()
{
    if (d->surfaceHost->showComponent(current(), currentLocalURL(), d->session->videoStartAt())
        == StudySurfaceChoice::Kind::Document)
        showDocumentState();
}

// Copies the loader's phase into the pane and, when the document is ready, makes or refills the
// page view. It can run again at any phase, because it reads the whole state each time.
void LernitComponentViewer::showDocumentState()
{
    DocumentPane *pane = d->surfaceHost->documentPane();
    // There is no pane while the surface is of another kind, so a late loader signal is dropped
    // here.
    if (!pane)
        return;
    const DocumentStudyLoader::State &state = documentLoader()->state();
    switch (state.phase) {
    // Idle counts as loading: the viewer is built before prepare() runs, and the learner should
    // see the spinner from the start.
    case DocumentStudyLoader::Phase::Idle:
    case DocumentStudyLoader::Phase::Loading:
        pane->showLoading();
        return;
    case DocumentStudyLoader::Phase::Failed:
        pane->showFailure(state.message);
        return;
    case DocumentStudyLoader::Phase::Ready:
        break;
    }
    // The connections and the event filter belong to this one-time step; made on every ready
    // document, they would pile up and each report would arrive several times.
    if (!d->pageView) {
        d->pageView = new DocumentStudyViewer(pane);
        d->pageView->setObjectName(QStringLiteral("component-pdf-viewer"));
        connect(d->pageView, &DocumentStudyViewer::pageChanged, this, [this](int page, int pageCount) {
            // A page of a document that is no longer the loaded one belongs to nobody.
            if (d->pageView->document() == documentLoader()->state().document)
                pageChanged(page, pageCount);
        });
        connect(d->pageView, &DocumentStudyViewer::selectionChanged, this, [this](const QString &text, int page) {
            // Text and page are passed on both or not at all: a text with page 0 clears the
            // selection, the same text with page 3 sets both.
            if (text.isEmpty() || page < 1)
                selectionChanged(std::nullopt, std::nullopt);
            else
                selectionChanged(text, page);
        });
        // The viewer watches the pane because the pane's size can change while the viewer's does
        // not, for instance when the Ask-AI side opens.
        pane->installEventFilter(this);
    }
    // The term and the thumbnail choice are set before the document is, so a page view made just
    // now has them when its first document arrives.
    d->pageView->setSearchTerm(searchTerm());
    d->pageView->setPageControlsOffset(0);
    updateThumbnails();
    // The start page comes from the session, which knows the place to open at; the page view is
    // raised in the pane only after it has its document.
    d->pageView->setDocument(state.document, d->session->documentStartPage());
    pane->showDocument(d->pageView);
}

void LernitComponentViewer::updateThumbnails()
{
    const DocumentPane *documentPane = d->surfaceHost->documentPane();
    if (!d->pageView || !documentPane)
        return;
    // A desktop window is always of the regular size class.
    const QSize pane = documentPane->size();
    // Both limits must be met, and the limits themselves count: a pane of 680 by 400 shows
    // thumbnails, one of 900 by 399 does not.
    const bool shown = pane.width() >= 680 && pane.height() >= 400;
    d->pageView->setThumbnails(
        shown ? DocumentStudyViewer::Thumbnails::Shown : DocumentStudyViewer::Thumbnails::Hidden);
}

// Qt sends the resize event after the widget has taken its new size, so updateThumbnails() already
// measures the new one. The event is passed on and not consumed, so the pane still lays out its
// content.
bool LernitComponentViewer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->surfaceHost->documentPane() && event->type() == QEvent::Resize)
        updateThumbnails();
    return QWidget::eventFilter(watched, event);
}

// Without a page view the term just stays in the session; showDocumentState() applies it once a
// document is ready.
void LernitComponentViewer::applySearchTerm()
{
    if (d->pageView)
        d->pageView->setSearchTerm(searchTerm());
    Q_EMIT stateChanged();
}

// Does nothing unless there is both a page view and a requested page.
void LernitComponentViewer::applyNavigation()
{
    if (d->pageView && navigationPage())
        d->pageView->goToPage(int(*navigationPage()));
}

// Rewrites the controls from the session's present state, so any change can call it without saying
// what changed. It ends by emitting stateChanged, so a listener must not cause another refresh
// from there without a stopping condition, or the two would call each other endlessly.
void LernitComponentViewer::refreshControls()
{
    const StudySession &session = *d->session;
    const bool hasContext = session.hasContext();
    d->titleLabel->setText(session.current().displayTitle());
    setWindowTitle(session.current().displayTitle());

    d->header->setVisible(hasContext);
    d->studyBar->setVisible(hasContext);
    d->bookmarkButton->setVisible(hasContext);
    // Needs a study context and also an Ask-AI host that can open something; either one missing
    // hides the button.
    d->askAIButton->setVisible(hasContext && d->askAI->isAvailable());
    // Header and study bar are filled only with a context, because the values below are read from
    // it; without one both are hidden and keep their old content.
    if (hasContext) {
        const ComponentStudyContext &context = *session.context();
        const std::optional<qsizetype> index = session.currentIndex();
        const qsizetype count = context.orderedComponents.size();
        // The index counts from 0 and the text from 1: index 2 of 5 components is shown as
        // position 3 of 5. With a single component, or one that is not in the list, the position
        // stays empty.
        d->header->setContent(session.current().symbolName(),
            texts::headerTitle(context.lernitTitle, context.courseTitle.value_or(QString())),
            index && count > 1 ? texts::positionOf(*index + 1, count) : QString());

        const bool set = session.isBookmarkSet();
        d->bookmarkButton->setSymbol(set ? QStringLiteral("bookmark.fill") : QStringLiteral("bookmark"));
        d->bookmarkButton->setColor(set ? ui::NamedColor::VAccentText : ui::NamedColor::VInkSecondary);
        d->bookmarkButton->setAccessibleName(set ? texts::removeBookmark() : texts::bookmarkThisPlace());
        // Names the place the button would act on, so a screen reader tells the learner more than
        // just the action.
        d->bookmarkButton->setAccessibleDescription(session.currentAnchor().title());

        d->studyBar->setComplete(session.isCompletionShown());
        d->studyBar->setStepsEnabled(session.previousComponent().has_value(), session.nextComponent().has_value());
        d->studyBar->setSearchFieldShown(session.searchFieldShown());
        // Writes the stored term back into the field, so the bar also follows changes that did not
        // come from typing.
        d->studyBar->setSearchTerm(session.searchTerm());
    }
    const bool showsAI = this->showsAI();
    d->askAIButton->setColor(showsAI ? ui::NamedColor::VAccentText : ui::NamedColor::VInkSecondary);
    d->askAIButton->setAccessibleDescription(showsAI ? texts::askAIOpen() : texts::askAIClosed());
    d->searchButton->setVisible(session.searchButtonShown());
    Q_EMIT stateChanged();
}

void LernitComponentViewer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events repeat each time the window reappears, while preparing belongs to the first one
    // alone.
    if (!d->shownOnce) {
        d->shownOnce = true;
        d->session->prepare();
    }
}

// Hiding may be the last event before the app ends, so positions are written here and not left to
// the destructor alone.
void LernitComponentViewer::hideEvent(QHideEvent *event)
{
    flushPositions();
    QWidget::hideEvent(event);
}

// The Ask-AI host learns the width from here, and viewerWidth() reads it back from the host.
void LernitComponentViewer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    d->askAI->viewerResized(event->size());
}

} // namespace study
