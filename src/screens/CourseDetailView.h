#pragma once

// CourseDetailView: the page of one Course, pushed by the Courses list: "COURSE", its title,
// instructor, summary and description (cut at 7 lines with "Read full description" from 421
// characters on), the learner's standing (certificate, chapter progress or the quiz invitation,
// see CourseStanding.h), and its chapters in order, each opening the chapter's Lernit page
// ("Back to Course"). The bar above holds the back link, "Course" and, when the Course has a web
// address, the share button.
//
// Quiz links open in the desktop's browser; only http and https addresses with a host are handed
// over, anything else is shown on the page as text. Each time the page is shown it asks the
// catalogue for a refresh that is not forced (chapters resolve to catalogue Lernits when they
// arrive); destroying the page cancels that request. The page follows the catalogue and the
// session store live.
//
// Identifiers: "course-detail", "course-detail-title", "course-description",
// "course-description-toggle", "course-certificate", "course-progress", "course-quiz",
// "course-chapter-<id>", "course-share-button", "course-detail-back-button", "course-link-refused".
// Thread: GUI thread. The stores are not owned and must outlive the page.

#include "CourseStanding.h"
#include "Navigator.h"
#include "catalogue/Lernit.h"
#include "catalogue/VarnelCourse.h"
#include "core/CancelToken.h"
#include "core/DetachedTasks.h"
#include "ui/views/RoundedSurface.h"

#include <QUrl>

class QVBoxLayout;

namespace account {
class AuthenticationStore;
}
namespace catalogue {
class CatalogStore;
}
namespace ui {
class ClampedText;
class PageBar;
class ScreenScrollArea;
class TextLinkButton;
}

namespace screens {

class ChapterRow;

class CourseDetailView : public ui::RoundedSurface
{
    Q_OBJECT
public:
    CourseDetailView(const catalogue::VarnelCourse &course, catalogue::CatalogStore &catalog,
        account::AuthenticationStore &authentication, Navigator &navigator, QWidget *parent = nullptr);
    ~CourseDetailView() override;

    static constexpr qsizetype descriptionToggleFrom = 421; // user-perceived characters
    static constexpr int collapsedDescriptionLines = 7;

    const catalogue::VarnelCourse &course() const { return m_course; }
    bool showsFullDescription() const { return m_showsFullDescription; }
    void setShowsFullDescription(bool full);
    const CourseStatus &status() const { return m_status; }
    QList<ChapterRow *> chapterRows() const { return m_rows; }
    ui::PageBar *bar() const { return m_bar; }

    // The catalogue's Lernit of a chapter, or one built from the chapter.
    static catalogue::Lernit lernitForChapter(
        const QList<catalogue::Lernit> &catalogue, const catalogue::LinkedLernit &chapter);
    void openChapter(const catalogue::LinkedLernit &chapter);
    // Hands an http(s) address to the desktop; shows anything else as text. True when handed over.
    bool openWebPage(const QUrl &url);
    void share();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addHeading();
    void addDescription();
    void updateStatus();

    catalogue::VarnelCourse m_course;
    catalogue::CatalogStore &m_catalog;
    account::AuthenticationStore &m_authentication;
    Navigator &m_navigator;
    // Cancelled when the screen goes or the application quits.
    core::CancelToken m_lifetime = core::DetachedTasks::instance().quitToken().child();
    bool m_showsFullDescription = false;
    CourseStatus m_status;

    ui::PageBar *m_bar = nullptr;
    ui::ScreenScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_stack = nullptr;
    ui::ClampedText *m_description = nullptr;
    ui::TextLinkButton *m_toggle = nullptr;
    QWidget *m_statusSlot = nullptr;
    ui::ClampedText *m_refused = nullptr;
    QList<ChapterRow *> m_rows;
};

} // namespace screens
