#pragma once

// CourseCard: one Course in the Courses grid: its cover, "COURSE" with at most one badge
// ("Completed" for a passed Course certificate, else "Enrolled"), the title, the instructor, the
// summary and the number of its Lernits. At least 285 points high, content at the top. The badge
// follows the session store live. One element for assistive technologies, labelled from its
// texts; identifier "course-card-<id>". The card has no action of its own: the screen connects
// clicked().
// Thread: GUI thread. The store and the cover loader are not owned and must outlive the card.

#include "CourseStanding.h"
#include "catalogue/VarnelCourse.h"
#include "ui/views/CardButton.h"

namespace ui {
class SymbolLabel;
}

namespace account {
class AuthenticationStore;
}

namespace ui {
class CoverImageLoader;
}

namespace screens {

class CourseCard : public ui::CardButton
{
    Q_OBJECT
public:
    CourseCard(account::AuthenticationStore &store, const catalogue::VarnelCourse &course, ui::CoverImageLoader &covers,
        QWidget *parent = nullptr);

    static constexpr int minimumCardHeight = 285;

    const catalogue::VarnelCourse &course() const { return m_course; }
    StandingBadge badge() const { return m_badge; }
    // "Completed" or "Enrolled"; empty without a badge.
    QString badgeText() const;
    // max(chapterCount, number of chapters).
    static qint64 lernitCount(const catalogue::VarnelCourse &course);

    int heightForWidth(int width) const override;

private:
    void followStore();
    void updateAccessibleName();

    account::AuthenticationStore &m_store;
    catalogue::VarnelCourse m_course;
    StandingBadge m_badge = StandingBadge::None;
    QWidget *m_badgeSlot = nullptr;
    ui::SymbolLabel *m_badgeLabel = nullptr;
    QStringList m_texts;
};

} // namespace screens
