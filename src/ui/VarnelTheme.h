#pragma once

// VarnelTheme: the shared look of every screen: the named colours for light and dark, the font
// table (a text style maps to a fixed size; one point is one logical pixel), the brand gradient and
// the application palette built from the colours.
//
// Thread: GUI thread only. The applied colour scheme is process state, set by AppearanceController;
// views read colours for it when they paint and repaint on the palette change that follows.

#include "ColorScheme.h"
#include "NamedColor.h"

#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPalette>

#include <optional>

namespace ui {

enum class TextStyle {
    LargeTitle,
    Title,
    Title2,
    Title3,
    Headline,
    Subheadline,
    Body,
    Callout,
    Footnote,
    Caption,
    Caption2,
    ExtraLargeTitle, // a style the table does not list: it gets the default size
};

enum class FontDesign {
    Default,
    Rounded,
    Monospaced,
    Serif,
};

class VarnelTheme
{
public:
    VarnelTheme() = delete;

    static QColor color(NamedColor name, ColorScheme scheme);
    // The colour for the applied scheme.
    static QColor color(NamedColor name);

    static ColorScheme colorScheme();
    // Sets the applied scheme; only AppearanceController (and tests that render both) call this.
    static void setColorScheme(ColorScheme scheme);

    // The fixed size of a text style, in points (logical pixels).
    static int pointSize(TextStyle style);
    // The system font of the design at the style's size; with no weight, semibold for the
    // headline style and regular for every other one.
    static QFont font(
        TextStyle style, FontDesign design = FontDesign::Rounded, std::optional<QFont::Weight> weight = std::nullopt);
    // The system font of the design at an explicit size and weight.
    static QFont font(int points, QFont::Weight weight, FontDesign design = FontDesign::Rounded);

    // VDeepNavy, VNavy, VAccent evenly spaced from the top-leading to the bottom-trailing corner of
    // whatever it fills (object bounding mode), for the given or the applied scheme.
    static QLinearGradient brandGradient(ColorScheme scheme);
    static QLinearGradient brandGradient();

    // The application palette for a scheme: windows on VCanvas, text in VInk, accents in VAccent.
    static QPalette palette(ColorScheme scheme);
};

} // namespace ui
