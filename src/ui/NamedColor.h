#pragma once

// The theme's named colours. Every view takes its colours from these names (resolved by
// VarnelTheme::color for the applied colour scheme), never from literal values.

#include <array>

namespace ui {

enum class NamedColor {
    VCanvas, // background of whole screens behind their content
    VSurface, // cards, panels, the sidebar header
    VSurfaceMuted, // loading placeholders, chips, the error notice
    VInk, // primary text
    VInkSecondary, // descriptions, captions
    VInkTertiary, // small print, the built-by credit
    VDivider, // hairlines, thin outlines of cards and chips
    VControlBorder, // 1-point outlines of rounded cards, panels and controls
    VAccent, // accent strokes and fills; last stop of the brand gradient
    VAccentText, // accent-coloured text and icons; the window tint
    VAccentSoft, // information notices, icon circles, the secondary button
    VNavy, // primary button; middle stop of the brand gradient
    VDeepNavy, // pressed primary button; first stop of the brand gradient
    VCoral, // error accents
    VSuccess, // passed, completed
    VSuccessSoft, // soft success background
    VWarningSoft, // warning backgrounds
    VWarningText, // warning text and icons
    VOnBrand, // text and icons on brand-coloured backgrounds
    VOnBrandMuted, // secondary text on brand-coloured backgrounds
    // VInkTertiary lifted for text: small print that must still read at 4.5:1 on the canvas,
    // surfaces and soft fills (VInkTertiary itself is for symbols, rules and placeholders).
    VInkTertiaryText,
};

inline constexpr std::array allNamedColors {
    NamedColor::VCanvas,
    NamedColor::VSurface,
    NamedColor::VSurfaceMuted,
    NamedColor::VInk,
    NamedColor::VInkSecondary,
    NamedColor::VInkTertiary,
    NamedColor::VDivider,
    NamedColor::VControlBorder,
    NamedColor::VAccent,
    NamedColor::VAccentText,
    NamedColor::VAccentSoft,
    NamedColor::VNavy,
    NamedColor::VDeepNavy,
    NamedColor::VCoral,
    NamedColor::VSuccess,
    NamedColor::VSuccessSoft,
    NamedColor::VWarningSoft,
    NamedColor::VWarningText,
    NamedColor::VOnBrand,
    NamedColor::VOnBrandMuted,
    NamedColor::VInkTertiaryText,
};

} // namespace ui
