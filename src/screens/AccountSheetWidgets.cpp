/*
 * Builds the parts that the account sheet is put together from. The panel builders return the
 * surface and hand its layout back through `content`, which the caller then fills; the button
 * builders return a button with no action, for the caller to connect. Nothing here is remembered
 * between calls, and the colour of a text button is left to the caller.
 */
#include "AccountSheetWidgets.h"

#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolView.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>
#include <QPushButton>

namespace screens::account_view_detail {

QFont rounded(int points, QFont::Weight weight)
{
    return ui::VarnelTheme::font(points, weight, ui::FontDesign::Rounded);
}

QFont theme(ui::TextStyle style)
{
    return ui::VarnelTheme::font(style, ui::FontDesign::Rounded);
}

// A card: the content over VSurface in a rounded rectangle of radius 18 with a 1-point border.
ui::RoundedSurface *card(int padding, QWidget *parent, QBoxLayout **content)
{
    // `content` is written without a check, so it must point to a real pointer. Spacing between
    // the items is left to the caller.
    auto *surface = new ui::RoundedSurface(ui::NamedColor::VSurface, 18, parent);
    surface->setBorder(ui::NamedColor::VControlBorder);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(padding, padding, padding, padding);
    *content = layout;
    return surface;
}

// A warning panel: a leading column over VWarningSoft, radius 14, padded 14, no border.
ui::RoundedSurface *warningPanel(int spacing, const QString &name, QWidget *parent, QBoxLayout **content)
{
    auto *surface = new ui::RoundedSurface(ui::NamedColor::VWarningSoft, 14, parent);
    surface->setObjectName(name);
    auto *layout = new QVBoxLayout(surface);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(spacing);
    *content = layout;
    return surface;
}

// A symbol followed by a title, in one colour.
QWidget *symbolTitle(
    const QString &symbol, const QString &title, const QFont &font, ui::NamedColor color, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The symbol takes its size from the text. QFont::pixelSize() is -1 for a font sized in
    // points, so the font must be sized in pixels.
    layout->addWidget(new ui::SymbolView(symbol, font.pixelSize(), color, row), 0, Qt::AlignVCenter);
    auto *label = ui::makeText(title, font, color, row);
    layout->addWidget(label, 1);
    row->setAccessibleName(title);
    return row;
}

QPushButton *styledButton(
    const QString &title, const QString &symbol, ui::VarnelButtonStyle *style, const QString &name, QWidget *parent)
{
    auto *button = new ui::PushButton(title, parent);
    button->setObjectName(name);
    button->setAccessibleName(title);
    button->setProperty(ui::VarnelButtonStyle::symbolProperty, symbol);
    // QWidget::setStyle() does not take ownership, so the style must outlive the button.
    button->setStyle(style);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton *textButton(const QString &title, const QFont &font, const QString &name, QWidget *parent)
{
    auto *button = new ui::PushButton(title, parent);
    button->setObjectName(name);
    button->setAccessibleName(title);
    button->setFlat(true);
    button->setFont(font);
    // A flat text button would be about as low as its text; 44 gives it a taller area to click.
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace screens::account_view_detail
