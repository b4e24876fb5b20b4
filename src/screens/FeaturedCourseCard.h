#pragma once

// FeaturedCourseCard: a featured Course on the Home page: its cover (the picture, or the brand
// gradient with the books symbol), "COURSE · 5 CHAPTERS", the title and the instructor line;
// framed like FeaturedLernitCard. The chapter count is the larger of the stated count and the
// number of linked Lernits. One element for assistive technologies: "Course: <title>. 5 chapters",
// hint "Opens Course details"; identifier "home-featured-course-<id>". No action of its own.
// Thread: GUI thread. The cover loader is not owned and must outlive the card.

#include "FeaturedLernitCard.h"
#include "catalogue/VarnelCourse.h"
#include "ui/views/CardButton.h"

namespace ui {
class CoverImageLoader;
}

namespace screens {

class FeaturedCourseCard : public ui::CardButton
{
    Q_OBJECT
public:
    FeaturedCourseCard(const catalogue::VarnelCourse &course, FeaturedLayout layout, ui::CoverImageLoader &covers,
        QWidget *parent = nullptr);

    const catalogue::VarnelCourse &course() const { return m_course; }
    QString badgeText() const;

private:
    catalogue::VarnelCourse m_course;
};

} // namespace screens
