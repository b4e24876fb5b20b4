#pragma once

// DiscoverView: the Explore section: the whole public catalogue of Lernits as a searchable grid.
// The section's header ("catalog-header", titled "Explore": sidebar toggle, brand mark, search
// field, refresh, account button, built-by credit) over a scrolling column: the link to the
// Courses list, the count title with its status line, the catalogue's notice, and exactly one of
// four states: placeholder cards while the first load runs, the grid of Lernit cards, a panel for
// a search that matches nothing, or "Couldn’t load Lernits" with "Try Again" when no catalogue
// could be loaded.
//
// Search: typing settles the query 160 ms after the last change (SearchDebouncer); the grid, the
// count and the status line follow the settled query; clearing is immediate. Matches keep the
// store's order. The grid is virtual: only the cards in view (plus a margin) exist as widgets.
//
// Each time the screen is shown it asks the catalogue for a refresh that is not forced (the store
// decides whether to fetch); destroying the screen cancels that request. "Try Again", the refresh
// button and F5 start a forced refresh that outlives the screen. Choosing a card pushes the Lernit
// page ("Back to Lernits") on the section's stack; the Courses link pushes the Courses list.
//
// Wide layout: a width of at least 700 points at a text size that is not an accessibility size.
//
// Identifiers: "discover-view", "catalog-search-field", "varnel-account-button",
// "explore-courses-link", "catalog-count" / "catalog-count-loading", "catalog-status",
// "catalog-notice", "loading-cards", "catalog-grid", "lernit-card-<id>", "catalog-no-results",
// "catalog-unavailable", "catalog-retry-button", "catalog-refresh-button", "ipad-sidebar-toggle".
// Thread: GUI thread. The stores and the cover loader are not owned and must outlive the screen.

#include "Navigator.h"
#include "catalogue/Lernit.h"
#include "core/CancelToken.h"
#include "core/DetachedTasks.h"
#include "ui/LernitCardText.h"
#include "ui/views/RoundedSurface.h"

#include <QDateTime>
#include <QList>
#include <QUrl>

#include <functional>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace account {
class AuthenticationStore;
}
namespace catalogue {
class CatalogStore;
class CourseStore;
} // namespace catalogue
namespace learning {
class OfflineLibrary;
}
namespace ui {
class ClampedText;
class ContentUnavailableView;
class CoverImageLoader;
class LoadingCardsView;
class ScreenHeader;
class ScreenScrollArea;
class SearchField;
class SymbolButton;
class TextLinkButton;
class LeadingGridFrame;
class VirtualCardGrid;
} // namespace ui

namespace screens {

class AccountButton;
class CoursesLinkCard;
class NoResultsPanel;
class SearchDebouncer;

class DiscoverView : public ui::RoundedSurface
{
    Q_OBJECT
public:
    enum class ContentState {
        Loading,
        Results,
        NoResults,
        Unavailable,
    };

    DiscoverView(catalogue::CatalogStore &catalog, catalogue::CourseStore &courses, learning::OfflineLibrary &offline,
        account::AuthenticationStore &authentication, ui::CoverImageLoader &covers, Navigator &navigator,
        QWidget *parent = nullptr);
    ~DiscoverView() override;

    ContentState contentState() const { return m_state; }
    bool usesWideLayout() const { return m_wide; }
    SearchDebouncer &search() const { return *m_search; }
    ui::SearchField *searchField() const { return m_searchField; }
    ui::VirtualCardGrid *grid() const { return m_grid; }
    ui::ScreenScrollArea *scrollArea() const { return m_scroll; }
    // The Lernits the grid shows, in the store's order.
    QList<catalogue::Lernit> filteredLernits() const;
    qsizetype filteredCount() const { return m_positions.size(); }
    std::optional<QString> statusLine() const;
    QString countTitle() const;

    // The moment the status line's "Last refreshed" is measured from (tests fix it).
    void setClock(std::function<QDateTime()> now);

    void clearSearch();
    void openLernit(const catalogue::Lernit &lernit);
    void openCourses();
    // A forced refresh not tied to the screen ("Try Again", the refresh button, F5).
    void refreshNow();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ui::ScreenHeader *makeHeader();
    QWidget *makeCountRow(QWidget *parent);
    void applyLayout();
    void takeLernits();
    void refilter();
    void rebuildGrid();
    void updateStatus();
    void updateNotice();
    void updateContent();
    QWidget *makeCard(qsizetype index, QWidget *parent);
    bool refillCard(QWidget *cell, qsizetype index);
    std::optional<QUrl> coverOf(const catalogue::Lernit &lernit) const;
    ui::SavedOnDevice savedOf(const catalogue::Lernit &lernit) const;
    int cardRowHeight(int columnWidth) const;

    catalogue::CatalogStore &m_catalog;
    catalogue::CourseStore &m_courses;
    learning::OfflineLibrary &m_offline;
    account::AuthenticationStore &m_authentication;
    ui::CoverImageLoader &m_covers;
    Navigator &m_navigator;
    std::function<QDateTime()> m_now;
    // Cancelled when the screen goes or the application quits.
    core::CancelToken m_lifetime = core::DetachedTasks::instance().quitToken().child();

    SearchDebouncer *m_search;
    QList<catalogue::Lernit> m_lernits; // the list the positions index
    QList<qsizetype> m_positions;
    ContentState m_state = ContentState::Unavailable;
    bool m_wide = true;
    bool m_layoutApplied = false;
    bool m_hasAppeared = false;
    bool m_anyInstructor = true;
    bool m_anySummary = true;

    ui::ScreenHeader *m_header = nullptr;
    ui::SymbolButton *m_sidebarToggle = nullptr;
    ui::SearchField *m_searchField = nullptr;
    ui::TextLinkButton *m_refresh = nullptr;
    AccountButton *m_account = nullptr;

    ui::ScreenScrollArea *m_scroll = nullptr;
    CoursesLinkCard *m_coursesLink = nullptr;
    QBoxLayout *m_countRow = nullptr;
    ui::ClampedText *m_countTitle = nullptr;
    ui::ClampedText *m_status = nullptr;
    QWidget *m_noticeSlot = nullptr;
    ui::LoadingCardsView *m_loading = nullptr;
    ui::VirtualCardGrid *m_grid = nullptr;
    ui::LeadingGridFrame *m_gridFrame = nullptr;
    NoResultsPanel *m_noResults = nullptr;
    ui::ContentUnavailableView *m_unavailable = nullptr;
};

} // namespace screens
