/*
 * Shows the signed-in learner's Lernits by building the widgets once and then switching their
 * visibility. Store signals lead to takeLernits, which rebuilds the rows when the list has
 * changed; applyFilter then shows or hides them for the query, and updateState derives the other
 * widgets' state from the stores, the rows and m_errorMessage. That order matters, because
 * updateState decides between the rows and the panels by looking at which rows are hidden.
 * Refreshing and starting up are detached coroutines that can outlive the widget, so both hold it
 * through a QPointer and test that after waiting.
 */
#include "EnrolledLernitsView.h"

#include "AccountButton.h"
#include "CompactLernitRow.h"
#include "account/AuthenticationStore.h"
#include "catalogue/CatalogStore.h"
#include "core/DetachedTasks.h"
#include "core/SearchFold.h"
#include "ui/AppLinks.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/ContentUnavailableView.h"
#include "ui/views/NavigationStack.h"
#include "ui/views/PageBar.h"
#include "ui/views/PushButton.h"
#include "ui/views/ScreenScrollArea.h"
#include "ui/views/SearchField.h"
#include "ui/views/SymbolButton.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

EnrolledLernitsView::EnrolledLernitsView(account::AuthenticationStore &authentication, catalogue::CatalogStore &catalog,
    ui::CoverImageLoader &covers, Navigator &navigator, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VCanvas, 0, parent), m_authentication(authentication), m_catalog(catalog),
      m_covers(covers), m_navigator(navigator)
{
    setObjectName(QStringLiteral("enrolled-lernits-view"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new ui::PageBar(tr("Enrolled Lernits"), tr("Back"), QStringLiteral("enrolled"), this);
    m_refresh
        = new ui::SymbolButton(QStringLiteral("arrow.clockwise"), 17, NamedColor::VAccentText, QSize(40, 40), m_bar);
    m_refresh->setObjectName(QStringLiteral("enrolled-refresh"));
    m_refresh->setAccessibleName(tr("Refresh enrolments"));
    m_refresh->setToolTip(tr("Refresh enrolments"));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { core::startDetached(refreshEnrolments()); });
    m_bar->addTrailing(m_refresh);
    layout->addWidget(m_bar);

    m_scroll = new ui::ScreenScrollArea(1080, this);
    m_scroll->setObjectName(QStringLiteral("enrolled-scroll"));
    m_scroll->setMargins(24, 24, 24);
    layout->addWidget(m_scroll, 1);
    QWidget *column = m_scroll->columnWidget();
    QVBoxLayout *stack = m_scroll->column();
    stack->setSpacing(12);

    m_signIn = new ui::ContentUnavailableView(
        QStringLiteral("person.crop.circle"), NamedColor::VAccent, tr("Sign in to see your Lernits"), column);
    m_signIn->setObjectName(QStringLiteral("enrolled-sign-in"));
    m_signIn->setDescription(tr("Your enrolled Lernits come from your Varnel account."));
    QPushButton *signIn = m_signIn->addAction(tr("Sign in"), QStringLiteral("enrolled-sign-in-button"));
    // window() is asked at the click, not at construction, so the account screen gets the
    // top-level window the view is in by then.
    connect(signIn, &QPushButton::clicked, this, [this] { m_navigator.presentAccount(window()); });
    stack->addWidget(m_signIn);

    // Everything that needs an account sits in this one container, so updateState can switch
    // between it and the sign-in card with two calls.
    m_signedIn = new QWidget(column);
    auto *signedIn = new QVBoxLayout(m_signedIn);
    signedIn->setContentsMargins(0, 0, 0, 0);
    signedIn->setSpacing(12);
    m_heading = ui::makeText({}, VarnelTheme::font(ui::TextStyle::Headline), NamedColor::VInk, 0, m_signedIn);
    m_heading->setObjectName(QStringLiteral("enrolled-heading"));
    m_heading->setRole(ui::ClampedText::Role::Heading);
    signedIn->addWidget(m_heading);
    ui::SearchField::Style style;
    style.prompt = tr("Search enrolled Lernits");
    style.fieldIdentifier = QStringLiteral("enrolled-search");
    style.accessibleName = tr("Search enrolled Lernits");
    style.font = VarnelTheme::font(ui::TextStyle::Body, ui::FontDesign::Rounded);
    m_search = new ui::SearchField(style, m_signedIn);
    connect(m_search, &ui::SearchField::textEdited, this, &EnrolledLernitsView::setQuery);
    // Clearing goes through setQuery like typing does, so the field, m_query and the rows change
    // together.
    connect(m_search, &ui::SearchField::clearRequested, this, [this] { setQuery({}); });
    signedIn->addWidget(m_search);

    m_refreshing = new QWidget(m_signedIn);
    m_refreshing->setObjectName(QStringLiteral("enrolled-refreshing"));
    auto *refreshingRow = new QHBoxLayout(m_refreshing);
    refreshingRow->setContentsMargins(0, 4, 0, 4);
    refreshingRow->setSpacing(8);
    refreshingRow->addWidget(new ui::ActivityIndicator(NamedColor::VInkSecondary, 18, m_refreshing));
    refreshingRow->addWidget(ui::makeText(tr("Refreshing enrolments…"), VarnelTheme::font(ui::TextStyle::Subheadline),
                                 NamedColor::VInkSecondary, 1, m_refreshing),
        1);
    signedIn->addWidget(m_refreshing);

    m_empty = new ui::ContentUnavailableView(
        QStringLiteral("books.vertical"), NamedColor::VAccent, tr("No enrolled Lernits"), m_signedIn);
    m_empty->setObjectName(QStringLiteral("enrolled-empty"));
    m_empty->setDescription(tr("Enrol on %1, then refresh this list.").arg(ui::platformHostName()));
    signedIn->addWidget(m_empty);
    m_noResults = ui::makeSearchNoResultsView(m_signedIn);
    m_noResults->setObjectName(QStringLiteral("enrolled-no-results"));
    signedIn->addWidget(m_noResults);

    // The rows have a box of their own, so that rebuilding them leaves the search field and the
    // panels above alone and the box can be hidden as a whole.
    m_rowsBox = new QWidget(m_signedIn);
    m_rowsBox->setObjectName(QStringLiteral("enrolled-rows"));
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    signedIn->addWidget(m_rowsBox);
    stack->addWidget(m_signedIn);

    // The error box belongs to the column and not to m_signedIn, so a message stays visible even
    // if the phase changes and the signed-in content is hidden.
    m_errorBox = new QWidget(column);
    auto *errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(8);
    m_error = ui::makeText({}, VarnelTheme::font(ui::TextStyle::Subheadline), NamedColor::VInkSecondary, 0, m_errorBox);
    m_error->setObjectName(QStringLiteral("enrolled-error"));
    errorLayout->addWidget(m_error);
    auto *retry = new ui::PushButton(tr("Try Again"), m_errorBox);
    retry->setObjectName(QStringLiteral("enrolled-retry-button"));
    retry->setCursor(Qt::PointingHandCursor);
    // No check for a running refresh is made here; refreshEnrolments clears the message before it
    // waits, and updateState then hides this button with its box.
    connect(retry, &QPushButton::clicked, this, [this] { core::startDetached(refreshEnrolments()); });
    errorLayout->addWidget(retry, 0, Qt::AlignLeft);
    stack->addWidget(m_errorBox);
    stack->addStretch(1);

    // The shortcut does not pass through the button, so it asks for the button's enabled state
    // itself. That state stands for "signed in and not already refreshing".
    auto *reload = new QShortcut(QKeySequence::Refresh, this);
    connect(reload, &QShortcut::activated, this, [this] {
        if (m_refresh->isEnabled())
            core::startDetached(refreshEnrolments());
    });

    connect(&m_authentication, &account::AuthenticationStore::phaseChanged, this, &EnrolledLernitsView::updateState);
    connect(&m_authentication, &account::AuthenticationStore::isRefreshingAccountChanged, this,
        &EnrolledLernitsView::updateState);
    // The list is derived from both the enrolments and the catalogue, so a change in either one
    // computes it again.
    connect(
        &m_authentication, &account::AuthenticationStore::enrolmentsChanged, this, &EnrolledLernitsView::takeLernits);
    connect(&m_catalog, &catalogue::CatalogStore::lernitsChanged, this, &EnrolledLernitsView::takeLernits);
    // Sets the first state without waiting for a signal. Even an empty list ends in updateState,
    // which gives the panels, the heading and the error box their initial visibility.
    takeLernits();
}

EnrolledLernitsView::~EnrolledLernitsView()
{
    m_lifetime.cancel();
}

// Applies the same test as applyFilter, but to m_listed instead of the widgets, so the result
// agrees with the rows on show. A query that folds to nothing returns the whole list.
QList<catalogue::Lernit> EnrolledLernitsView::filteredLernits() const
{
    const QString folded = core::foldedQuery(m_query);
    if (folded.isEmpty())
        return m_listed;
    QList<catalogue::Lernit> matches;
    for (const catalogue::Lernit &lernit : m_listed) {
        if (lernit.searchIndex().contains(folded, Qt::CaseSensitive))
            matches.append(lernit);
    }
    return matches;
}

// Serves both typing and calls from code. The text is written to the field only if it differs, so
// typed text is not set again on the field that reported it.
void EnrolledLernitsView::setQuery(const QString &query)
{
    if (m_search->text() != query)
        m_search->setText(query);
    // Blanks alone do not count as a search: for a query of two spaces the field is inactive,
    // while m_query still keeps both spaces as typed. This runs before the early return, so the
    // field is brought into line even when the query is unchanged.
    m_search->setActive(!query.trimmed().isEmpty());
    if (query == m_query)
        return;
    m_query = query;
    applyFilter();
}

void EnrolledLernitsView::takeLernits()
{
    QList<catalogue::Lernit> listed = m_authentication.enrolledLernitsWithCatalogue(m_catalog.lernits());
    // An equal list keeps its row widgets, which avoids rebuilding them on each store signal. The
    // row count is compared too, so rows that are out of step with the list are built anew. The
    // state is still updated, since the first call with an empty list also ends here.
    if (listed == m_listed && m_rows.size() == listed.size()) {
        updateState();
        return;
    }
    m_listed = std::move(listed);
    // Deleting a row also takes it out of the layout. The pointers must be cleared straight after,
    // because applyFilter and updateState walk m_rows.
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const catalogue::Lernit &lernit : std::as_const(m_listed)) {
        auto *row = new CompactLernitRow(lernit, std::nullopt, m_covers, m_rowsBox);
        row->setObjectName(QStringLiteral("enrolled-lernit-") + QString::number(lernit.id()));
        // The lambda holds its own copy of the Lernit, so it does not depend on m_listed, which a
        // later call replaces.
        connect(row, &QAbstractButton::clicked, this, [this, lernit] { openLernit(lernit); });
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
    // New rows know nothing of the current query, so it is applied to them before the panels are
    // chosen.
    applyFilter();
}

void EnrolledLernitsView::applyFilter()
{
    const QString folded = core::foldedQuery(m_query);
    // The query is folded once, outside the loop, and compared case-sensitively, as folding has
    // already removed differences of case.
    for (CompactLernitRow *row : std::as_const(m_rows))
        row->setVisible(folded.isEmpty() || row->lernit().searchIndex().contains(folded, Qt::CaseSensitive));
    ui::setSearchNoResultsText(m_noResults, m_query);
    updateState();
}

// Can be called at any time and in any number, as it computes everything afresh from current
// values. With 5 Lernits listed and a query that matches none, the heading still says 5, m_empty
// and m_rowsBox are hidden and m_noResults is shown.
void EnrolledLernitsView::updateState()
{
    const bool signedIn = m_authentication.phase() == account::AuthenticationStore::Phase::signedIn;
    const bool refreshing = m_authentication.isRefreshingAccount();
    m_signIn->setVisible(!signedIn);
    m_signedIn->setVisible(signedIn);
    m_refresh->setEnabled(signedIn && !refreshing);
    m_heading->setText(tr("%1 enrolled Lernits").arg(m_listed.size()));
    m_refreshing->setVisible(refreshing);
    // Uses isHidden and not isVisible, because isVisible is also false when a parent is hidden.
    // With isVisible, a hidden m_rowsBox would make all its rows count as missing and could never
    // be shown again.
    const bool anyMatch
        = std::any_of(m_rows.cbegin(), m_rows.cend(), [](const CompactLernitRow *row) { return !row->isHidden(); });
    // While a refresh runs, an empty list is not yet reported as "no Lernits"; the refreshing row
    // is shown instead.
    m_empty->setVisible(m_listed.isEmpty() && !refreshing);
    m_noResults->setVisible(!m_listed.isEmpty() && !anyMatch);
    m_rowsBox->setVisible(anyMatch);
    m_errorBox->setVisible(m_errorMessage.has_value());
    m_error->setText(m_errorMessage.value_or(QString()));
}

QCoro::Task<> EnrolledLernitsView::refreshEnrolments()
{
    if (m_authentication.phase() != account::AuthenticationStore::Phase::signedIn)
        co_return;
    // The view may be destroyed during the wait below, so the guard is made beforehand and members
    // are reached through it afterwards.
    QPointer<EnrolledLernitsView> self(this);
    // The old message goes before the wait, so it is not on show while the new attempt runs.
    m_errorMessage.reset();
    updateState();
    account::AuthenticationStore &store = m_authentication;
    const auto result = co_await store.refreshAccount();
    if (!self)
        co_return;
    // Only a failure is handled here; new enrolments reach the list through the enrolmentsChanged
    // connection.
    if (!result) {
        self->m_errorMessage = result.error().message();
        self->updateState();
    }
}

// Does nothing if the view is not inside a NavigationStack or if the navigator returns no page.
void EnrolledLernitsView::openLernit(const catalogue::Lernit &lernit)
{
    ui::NavigationStack *stack = ui::NavigationStack::of(this);
    if (!stack)
        return;
    if (QWidget *page = m_navigator.lernitPage({lernit, tr("Back to Enrolled Lernits"), std::nullopt}))
        stack->push(page);
}

void EnrolledLernitsView::showEvent(QShowEvent *event)
{
    ui::RoundedSurface::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They are not a new appearance of the screen and start nothing.
    if (event->spontaneous())
        return;
    // Showing the screen again ends the previous start-up before a new one begins, so the two do
    // not run side by side. The new token is a child of the quit token, which ties the work to the
    // application's end as well as to this view.
    m_lifetime.cancel();
    m_lifetime = core::DetachedTasks::instance().quitToken().child();
    core::startDetached(startUp(this, m_lifetime));
}

// Static, with the guard and the token passed by value, so that the coroutine owns what it needs.
// The store references are taken before the first wait, while self is still valid. The catalogue
// is asked only after the session wait, and nothing after that touches the view, so no second
// check follows.
QCoro::Task<> EnrolledLernitsView::startUp(QPointer<EnrolledLernitsView> self, core::CancelToken cancel)
{
    account::AuthenticationStore &authentication = self->m_authentication;
    catalogue::CatalogStore &catalog = self->m_catalog;
    co_await authentication.restoreSession();
    if (!self || cancel.isCancelled())
        co_return;
    co_await catalog.refresh(catalogue::Force::No, cancel);
}

} // namespace screens
