/*
 * Builds a clickable card as one row of a symbol tile, two lines of text and a chevron. All of it
 * is set up in the constructor, and what a click does is left to the code that uses the card.
 */
#include "CoursesLinkCard.h"

#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

CoursesLinkCard::CoursesLinkCard(QWidget *parent)
    : ui::CardButton(NamedColor::VSurface, 14, NamedColor::VControlBorder, parent)
{
    setObjectName(QStringLiteral("explore-courses-link"));
    const QString title = tr("Courses");
    const QString subtitle = tr("Lernits grouped into an ordered syllabus");
    // The visible words sit in child labels, so the button itself needs a name. It is joined from
    // the same two strings, which keeps the spoken and the shown text alike.
    setAccessibleName(title + QStringLiteral(". ") + subtitle);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    auto *tile = new ui::RoundedSurface(NamedColor::VAccentSoft, 8, this);
    tile->setFixedSize(34, 34);
    auto *tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new ui::SymbolView(QStringLiteral("books.vertical.fill"), 17, NamedColor::VAccentText, tile),
        0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(ui::makeText(title, VarnelTheme::font(15, QFont::DemiBold), NamedColor::VInk, 1, this));
    column->addWidget(
        ui::makeText(subtitle, VarnelTheme::font(ui::TextStyle::Caption), NamedColor::VInkSecondary, 1, this));
    // The stretch gives all spare width to the texts, which keeps the chevron at the right edge.
    row->addLayout(column, 1);
    row->addWidget(
        new ui::SymbolView(QStringLiteral("chevron.right"), 12, NamedColor::VInkTertiary, this), 0, Qt::AlignVCenter);
}

} // namespace screens
