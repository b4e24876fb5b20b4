#pragma once

// The two appearances every colour of the theme has a value for.

namespace app {

enum class ColorScheme {
    Light,
    Dark,
};

} // namespace app
