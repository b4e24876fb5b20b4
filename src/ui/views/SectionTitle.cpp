/*
 * Makes a section's title with makeText and sets the heading role afterwards, as that call is
 * given none.
 */
#include "SectionTitle.h"

#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"

namespace ui {

ClampedText *makeSectionTitle(const QString &text, QWidget *parent)
{
    ClampedText *title = makeText(text, VarnelTheme::font(20, QFont::Bold), NamedColor::VInk, 0, parent);
    title->setRole(ClampedText::Role::Heading);
    return title;
}

} // namespace ui
