#pragma once

// The two appearances every colour of the theme has a value for.

namespace ui {

enum class ColorScheme {
    Light,
    Dark,
};

} // namespace ui
