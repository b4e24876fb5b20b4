/*
 * Builds a featured Course's card as one vertical stack: cover, badge, title and instructor line.
 * The title comes from makeFeaturedTitle and the row width from FeaturedLernitCard, so both kinds
 * of card keep the same measures. The content is set once in the constructor from the given Course
 * and is not updated later.
 */
#include "FeaturedCourseCard.h"

#include "CourseCard.h"
#include "CourseCover.h"
#include "HomeTexts.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"

#include <QBoxLayout>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

FeaturedCourseCard::FeaturedCourseCard(
    const catalogue::VarnelCourse &course, FeaturedLayout layout, ui::CoverImageLoader &covers, QWidget *parent)
    : ui::CardButton(NamedColor::VSurface, 18, NamedColor::VControlBorder, parent), m_course(course)
{
    setObjectName(QStringLiteral("home-featured-course-") + QString::number(course.id()));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(8);
    const bool row = layout == FeaturedLayout::Row;
    auto *cover = new CourseCover(course.imageURL(), covers, this);
    cover->setFixedHeight(row ? 104 : 150);
    stack->addWidget(cover);
    QFont badgeFont = VarnelTheme::font(12, QFont::Bold);
    badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    // badgeText reads m_course, which the initialiser list has already filled at this point.
    auto *badge = ui::makeText(badgeText(), badgeFont, NamedColor::VAccentText, 1, this);
    badge->setObjectName(QStringLiteral("featured-course-badge"));
    stack->addWidget(badge);
    stack->addWidget(makeFeaturedTitle(course.displayTitle(), layout, this));
    // A single space still takes up one line, so a card without an instructor is as high as the
    // others.
    auto *instructor = ui::makeText(course.hasInstructorName() ? course.instructorDisplayName() : QStringLiteral(" "),
        VarnelTheme::font(ui::TextStyle::Caption), NamedColor::VInkSecondary, 1, this);
    instructor->setObjectName(QStringLiteral("featured-card-instructor"));
    stack->addWidget(instructor);
    // Spare height collects below the text and does not spread the lines apart.
    stack->addStretch(1);
    if (row)
        setFixedWidth(FeaturedLernitCard::rowCardWidth);

    setAccessibleName(homeCourseAccessibleName(course.displayTitle(), CourseCard::lernitCount(course)));
    setAccessibleDescription(tr("Opens Course details"));
}

QString FeaturedCourseCard::badgeText() const
{
    return homeCourseBadgeText(CourseCard::lernitCount(m_course));
}

} // namespace screens
