#pragma once

// CoursesView: the Courses section (and the page the Explore screen's Courses link pushes): the
// platform's Courses as a grid of cards with a search field, the learner's Completed and Enrolled
// badges, and the account button. Typing filters at once (no wait): the trimmed, folded text is
// looked for in each Course's search text, store order kept. Content: placeholder cards while
// the first load runs, "Couldn’t load Courses" when the store holds none, the no-results view for
// a search that matches nothing, or the grid (virtual, like the Explore grid). The store's notice
// shows above the content whenever it is set.
//
// Each time the screen is shown it asks the course store for its list (not forced) and then for
// the session restore; destroying the screen cancels that task. The refresh button and F5 force a
// reload. Choosing a card pushes the Course's page. Pushed onto another section's stack, the
// screen shows a bar with a back link.
//
// Identifiers: "courses-view", "courses-search-field", "varnel-account-button",
// "courses-count" / "courses-count-loading", "courses-notice", "loading-cards", "courses-grid",
// "course-card-<id>", "courses-no-results", "courses-unavailable", "courses-refresh-button".
// Thread: GUI thread. The stores and the cover loader are not owned and must outlive the screen.

#include "Navigator.h"
#include "catalogue/VarnelCourse.h"
#include "core/CancelToken.h"
#include "core/DetachedTasks.h"
#include "ui/views/RoundedSurface.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

class QHBoxLayout;
class QVBoxLayout;

namespace account {
class AuthenticationStore;
}
namespace catalogue {
class CatalogStore;
class CourseStore;
} // namespace catalogue
namespace ui {
class ClampedText;
class CoverImageLoader;
class ContentUnavailableView;
class LoadingCardsView;
class PageBar;
class ScreenHeader;
class ScreenScrollArea;
class SearchField;
class TextLinkButton;
class LeadingGridFrame;
class VirtualCardGrid;
} // namespace ui

namespace screens {

class AccountButton;

class CoursesView : public ui::RoundedSurface
{
    Q_OBJECT
public:
    enum class ContentState {
        Loading,
        Unavailable,
        NoResults,
        Results,
    };

    CoursesView(catalogue::CourseStore &courses, catalogue::CatalogStore &catalog,
        account::AuthenticationStore &authentication, ui::CoverImageLoader &covers, Navigator &navigator,
        QWidget *parent = nullptr);
    ~CoursesView() override;

    ContentState contentState() const { return m_state; }
    bool usesWideLayout() const { return m_wide; }
    ui::SearchField *searchField() const { return m_searchField; }
    ui::VirtualCardGrid *grid() const { return m_grid; }
    const QList<catalogue::VarnelCourse> &filteredCourses() const { return m_filtered; }
    QString countTitle() const;

    void setSearchText(const QString &text);
    void openCourse(const catalogue::VarnelCourse &course);
    void reload();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<> appear(QPointer<CoursesView> self, core::CancelToken cancel);
    ui::ScreenHeader *makeHeader();
    void applyLayout();
    void refilter();
    void updateContent();
    void updateNotice();
    int cardRowHeight(int columnWidth) const;

    catalogue::CourseStore &m_courses;
    catalogue::CatalogStore &m_catalog;
    account::AuthenticationStore &m_authentication;
    ui::CoverImageLoader &m_covers;
    Navigator &m_navigator;
    // Cancelled when the screen goes or the application quits.
    core::CancelToken m_lifetime = core::DetachedTasks::instance().quitToken().child();

    QString m_searchText;
    QList<catalogue::VarnelCourse> m_filtered;
    ContentState m_state = ContentState::Unavailable;
    bool m_wide = true;
    bool m_layoutApplied = false;

    ui::PageBar *m_bar = nullptr;
    ui::ScreenHeader *m_header = nullptr;
    ui::SearchField *m_searchField = nullptr;
    ui::TextLinkButton *m_refresh = nullptr;
    AccountButton *m_account = nullptr;
    ui::ScreenScrollArea *m_scroll = nullptr;
    ui::ClampedText *m_countTitle = nullptr;
    QWidget *m_noticeSlot = nullptr;
    ui::LoadingCardsView *m_loading = nullptr;
    ui::ContentUnavailableView *m_unavailable = nullptr;
    ui::ContentUnavailableView *m_noResults = nullptr;
    ui::VirtualCardGrid *m_grid = nullptr;
    ui::LeadingGridFrame *m_gridFrame = nullptr;
};

} // namespace screens
