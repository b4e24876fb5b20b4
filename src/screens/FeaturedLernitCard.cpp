/*
 * Builds a featured Lernit's card and supplies the title label that the Course card uses too. The
 * layout value picks the measures: a row gets a low cover, a clamped title and a fixed width,
 * while stacked cards get a higher cover and a title without a line limit.
 */
#include "FeaturedLernitCard.h"

#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/LernitImage.h"

#include <QBoxLayout>
#include <QFontMetrics>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

ui::ClampedText *makeFeaturedTitle(const QString &text, FeaturedLayout layout, QWidget *parent)
{
    const QFont font = VarnelTheme::font(15, QFont::DemiBold);
    auto *title = ui::makeText(text, font, NamedColor::VInk, layout == FeaturedLayout::Row ? 2 : 0, parent);
    title->setObjectName(QStringLiteral("featured-card-title"));
    // At a width of 10000 a title is expected to fit on one line, so this measures the height of a
    // single line. If that is 18, the minimum becomes 36, and a short title takes as much room as
    // one that wraps.
    if (layout == FeaturedLayout::Row)
        title->setMinimumHeight(title->heightForWidth(10000) * 2);
    return title;
}

FeaturedLernitCard::FeaturedLernitCard(
    const catalogue::Lernit &lernit, FeaturedLayout layout, ui::CoverImageLoader &covers, QWidget *parent)
    : ui::CardButton(NamedColor::VSurface, 18, NamedColor::VControlBorder, parent), m_lernit(lernit)
{
    setObjectName(QStringLiteral("home-featured-lernit-") + QString::number(lernit.id()));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(8);
    const bool row = layout == FeaturedLayout::Row;
    stack->addWidget(new ui::LernitImage(lernit, std::nullopt, row ? 104 : 150, 12, 22, this, &covers));
    stack->addWidget(makeFeaturedTitle(lernit.displayTitle(), layout, this));
    // A line of one space keeps the height without an instructor.
    auto *instructor = ui::makeText(lernit.hasInstructorName() ? lernit.instructorDisplayName() : QStringLiteral(" "),
        VarnelTheme::font(ui::TextStyle::Caption), NamedColor::VInkSecondary, 1, this);
    instructor->setObjectName(QStringLiteral("featured-card-instructor"));
    stack->addWidget(instructor);
    stack->addStretch(1);
    // Stacked cards get no fixed width, which leaves their width to the surrounding layout.
    if (row)
        setFixedWidth(rowCardWidth);

    setAccessibleName(lernit.hasInstructorName() ? lernit.displayTitle() + tr(", by ") + lernit.instructorDisplayName()
                                                 : lernit.displayTitle());
    setAccessibleDescription(tr("Opens Lernit details"));
}

} // namespace screens
