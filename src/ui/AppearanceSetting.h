#pragma once

// AppearanceSetting: the learner's choice of light, dark or the desktop's appearance, stored as
// its raw value under "varnelAppearance". Reading accepts exactly the three raw values; anything
// else (another case, an empty text, a damaged value) follows the desktop.

#include "ColorScheme.h"

#include <QString>

#include <array>
#include <optional>

namespace ui {

class AppSettings;

enum class AppearanceSetting {
    System,
    Light,
    Dark,
};

inline constexpr std::array allAppearanceSettings {
    AppearanceSetting::System,
    AppearanceSetting::Light,
    AppearanceSetting::Dark,
};

inline const QString appearanceSettingKey = QStringLiteral("varnelAppearance");

QString rawValue(AppearanceSetting setting);
std::optional<AppearanceSetting> appearanceSettingFromRaw(const QString &raw);
// "System", "Light", "Dark".
QString displayTitle(AppearanceSetting setting);
// `circle.lefthalf.filled`, `sun.max`, `moon`.
QString symbolName(AppearanceSetting setting);

// The preferred scheme of a setting; none means follow the desktop.
std::optional<ColorScheme> preferredColorScheme(AppearanceSetting setting);
// The preferred scheme of a stored text: light for exactly "light", dark for exactly "dark", none
// for everything else.
std::optional<ColorScheme> preferredColorScheme(const QString &storedValue);

// The stored text in the settings ("system" when nothing is stored).
QString storedAppearanceText(const AppSettings &settings);
// Writes the setting's raw value to the settings; every window that follows them changes at once.
void storeAppearance(AppSettings &settings, AppearanceSetting setting);

} // namespace ui
