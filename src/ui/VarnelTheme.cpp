/*
 * Resolves colours, fonts, the brand gradient and the palette for widgets from one fixed colour
 * table and one size table. Each colour lookup ends in the two-argument color(), which picks a row
 * by enum value and a column by scheme; the overloads without a scheme read the process-wide
 * g_scheme first. The gradient and the palette are put together from the same lookup, so a changed
 * table row reaches them too. Nothing is cached here: a caller that keeps a result has to ask
 * again after the scheme changes.
 */
#include "VarnelTheme.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace ui {

namespace {

// Read by the overloads without a scheme argument; starts as Light until setColorScheme() is
// called. It has no lock, so reads and writes belong on one thread.
ColorScheme g_scheme = ColorScheme::Light;

// Both values are 0xAARRGGBB, with the opaque alpha byte FF written out because color() keeps it.
struct ColorPair
{
    QRgb light;
    QRgb dark;
};

// One row per NamedColor, in the enum's order.
constexpr ColorPair kColors[] = {
    {0xFFF4F6FA, 0xFF0D1220}, // VCanvas
    {0xFFFFFFFF, 0xFF161D2D}, // VSurface
    {0xFFEBEEF4, 0xFF222A3C}, // VSurfaceMuted
    {0xFF131A2B, 0xFFEEF2F9}, // VInk
    {0xFF4A5468, 0xFFAEB8CB}, // VInkSecondary
    {0xFF6F798D, 0xFF8590A6}, // VInkTertiary
    {0xFFE0E4EC, 0xFF2A3346}, // VDivider
    {0xFFD2D8E3, 0xFF364159}, // VControlBorder
    {0xFF2F8CF0, 0xFF4C9DFF}, // VAccent
    {0xFF1A62C4, 0xFF82B9FF}, // VAccentText
    {0xFFE5EFFD, 0xFF1A2C4C}, // VAccentSoft
    {0xFF1C3F86, 0xFF2C4F9E}, // VNavy
    {0xFF0B1D45, 0xFF1A3370}, // VDeepNavy
    {0xFFC4372C, 0xFFFF7B6D}, // VCoral
    {0xFF147A50, 0xFF40CC8E}, // VSuccess (text: 4.5:1 on the canvas and the soft success fill)
    {0xFFE2F4EA, 0xFF15352A}, // VSuccessSoft
    {0xFFFCF1D8, 0xFF3A2E13}, // VWarningSoft
    {0xFF8F5A00, 0xFFF2C453}, // VWarningText
    {0xFFFFFFFF, 0xFFFFFFFF}, // VOnBrand
    {0xFFD9E4F8, 0xFFD9E4F8}, // VOnBrandMuted
    {0xFF5F6A7F, 0xFF939EB3}, // VInkTertiaryText (4.5:1 on the canvas, surfaces and soft fills)
};
// Catches a row that is missing or surplus, but not two rows in the wrong order, which would
// compile and swap their colours. A new enumerator needs its row at the same position.
static_assert(std::size(kColors) == allNamedColors.size());

} // namespace

QColor VarnelTheme::color(NamedColor name, ColorScheme scheme)
{
    // The enum value is the index, without a range check, so the enumerators must run from 0
    // without gaps. VInk sits in the fourth row, index 3, and gives 0xFF131A2B in light and
    // 0xFFEEF2F9 in dark.
    const ColorPair &pair = kColors[static_cast<int>(name)];
    return QColor::fromRgba(scheme == ColorScheme::Dark ? pair.dark : pair.light);
}

QColor VarnelTheme::color(NamedColor name)
{
    return color(name, g_scheme);
}

ColorScheme VarnelTheme::colorScheme()
{
    return g_scheme;
}

void VarnelTheme::setColorScheme(ColorScheme scheme)
{
    // Only stores the value: no signal is sent and no widget repainted, so the caller has to
    // trigger the repaint.
    g_scheme = scheme;
}

int VarnelTheme::pointSize(TextStyle style)
{
    // There is no default label, which lets the compiler warn when a new style is not handled
    // here.
    switch (style) {
    case TextStyle::LargeTitle:
        return 34;
    case TextStyle::Title:
        return 28;
    case TextStyle::Title2:
        return 24;
    case TextStyle::Title3:
        return 20;
    case TextStyle::Headline:
        return 17;
    case TextStyle::Subheadline:
        return 15;
    case TextStyle::Body:
        return 17;
    case TextStyle::Callout:
        return 16;
    case TextStyle::Footnote:
        return 14;
    case TextStyle::Caption:
        return 13;
    case TextStyle::Caption2:
        return 12;
    case TextStyle::ExtraLargeTitle:
        break;
    }
    return 17;
}

QFont VarnelTheme::font(TextStyle style, FontDesign design, std::optional<QFont::Weight> weight)
{
    // An explicit weight wins even for Headline; the style only decides when none is given. Title2
    // with Bold gives 24 pixels in bold, Headline alone gives 17 in semibold.
    const QFont::Weight chosen = weight.value_or(style == TextStyle::Headline ? QFont::DemiBold : QFont::Normal);
    return font(pointSize(style), chosen, design);
}

QFont VarnelTheme::font(int points, QFont::Weight weight, FontDesign design)
{
    // Linux desktops ship no rounded system face; the rounded design uses the system face, which
    // keeps every screen in one family. Monospaced and serif ask the font database for theirs.
    QFont result;
    // Each case replaces the whole font, so size and weight are applied after the switch; set
    // earlier, they would be lost.
    switch (design) {
    case FontDesign::Monospaced:
        result = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        break;
    case FontDesign::Serif:
        result = QGuiApplication::font();
        result.setStyleHint(QFont::Serif);
        // The explicit family replaces the one copied from the application font; the style hint
        // alone only guides matching when that family is not found.
        result.setFamilies({QStringLiteral("serif")});
        break;
    case FontDesign::Default:
    case FontDesign::Rounded:
        result = QGuiApplication::font();
        break;
    }
    // A pixel size, unlike a point size, does not scale with the screen's logical DPI.
    result.setPixelSize(points);
    result.setWeight(weight);
    return result;
}

QLinearGradient VarnelTheme::brandGradient(ColorScheme scheme)
{
    QLinearGradient gradient(0, 0, 1, 1);
    // In object mode 0 to 1 spans the bounding box of the painted shape. In the default logical
    // mode the whole blend would fit into one pixel and the rest would be the end colour.
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0.0, color(NamedColor::VDeepNavy, scheme));
    gradient.setColorAt(0.5, color(NamedColor::VNavy, scheme));
    gradient.setColorAt(1.0, color(NamedColor::VAccent, scheme));
    return gradient;
}

QLinearGradient VarnelTheme::brandGradient()
{
    return brandGradient(g_scheme);
}

QPalette VarnelTheme::palette(ColorScheme scheme)
{
    // Binds the requested scheme, so a palette can be built for a scheme that is not the applied
    // one without mixing the two.
    const auto c = [scheme](NamedColor name) { return color(name, scheme); };
    QPalette palette;
    // Active and Inactive get the same colours, so a window does not change its look when it loses
    // focus; Disabled differs only in the dimmed text used for WindowText, Text and ButtonText.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        const QColor text = disabled ? c(NamedColor::VInkTertiary) : c(NamedColor::VInk);
        palette.setColor(group, QPalette::Window, c(NamedColor::VCanvas));
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, c(NamedColor::VSurface));
        palette.setColor(group, QPalette::AlternateBase, c(NamedColor::VSurfaceMuted));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, c(NamedColor::VSurface));
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, c(NamedColor::VOnBrand));
        palette.setColor(group, QPalette::Highlight, c(NamedColor::VAccent));
        palette.setColor(group, QPalette::HighlightedText, c(NamedColor::VOnBrand));
        palette.setColor(group, QPalette::Link, c(NamedColor::VAccentText));
        palette.setColor(group, QPalette::LinkVisited, c(NamedColor::VAccentText));
        palette.setColor(group, QPalette::PlaceholderText, c(NamedColor::VInkTertiary));
        palette.setColor(group, QPalette::ToolTipBase, c(NamedColor::VSurface));
        palette.setColor(group, QPalette::ToolTipText, c(NamedColor::VInk));
        palette.setColor(group, QPalette::Light, c(NamedColor::VSurface));
        palette.setColor(group, QPalette::Midlight, c(NamedColor::VSurfaceMuted));
        palette.setColor(group, QPalette::Mid, c(NamedColor::VDivider));
        palette.setColor(group, QPalette::Dark, c(NamedColor::VControlBorder));
        palette.setColor(group, QPalette::Shadow, c(NamedColor::VControlBorder));
    }
    return palette;
}

} // namespace ui
