/*
 * Maps the appearance choice to its stored text, title, symbol and colour scheme, and reads and
 * writes it through AppSettings. Text from the settings passes through appearanceSettingFromRaw,
 * so an unknown value ends as no preference, just like System.
 */
#include "AppearanceSetting.h"

#include "AppSettings.h"

namespace ui {

QString rawValue(AppearanceSetting setting)
{
    switch (setting) {
    case AppearanceSetting::Light:
        return QStringLiteral("light");
    case AppearanceSetting::Dark:
        return QStringLiteral("dark");
    case AppearanceSetting::System:
        break;
    }
    // System leaves the switch to share this return with any value outside the enum. The switch
    // has no default, so a compiler can warn about a new enumerator without a case.
    return QStringLiteral("system");
}

std::optional<AppearanceSetting> appearanceSettingFromRaw(const QString &raw)
{
    for (const AppearanceSetting setting : allAppearanceSettings) {
        // Compares with what rawValue writes, so the two cannot drift apart. Case counts: "dark"
        // matches, "Dark" does not.
        if (rawValue(setting) == raw)
            return setting;
    }
    return std::nullopt;
}

QString displayTitle(AppearanceSetting setting)
{
    switch (setting) {
    case AppearanceSetting::Light:
        return QStringLiteral("Light");
    case AppearanceSetting::Dark:
        return QStringLiteral("Dark");
    case AppearanceSetting::System:
        break;
    }
    return QStringLiteral("System");
}

QString symbolName(AppearanceSetting setting)
{
    switch (setting) {
    case AppearanceSetting::Light:
        return QStringLiteral("sun.max");
    case AppearanceSetting::Dark:
        return QStringLiteral("moon");
    case AppearanceSetting::System:
        break;
    }
    return QStringLiteral("circle.lefthalf.filled");
}

std::optional<ColorScheme> preferredColorScheme(AppearanceSetting setting)
{
    switch (setting) {
    case AppearanceSetting::Light:
        return ColorScheme::Light;
    case AppearanceSetting::Dark:
        return ColorScheme::Dark;
    case AppearanceSetting::System:
        break;
    }
    return std::nullopt;
}

std::optional<ColorScheme> preferredColorScheme(const QString &storedValue)
{
    const std::optional<AppearanceSetting> setting = appearanceSettingFromRaw(storedValue);
    // None has two sources here, an unknown text and the System setting; callers cannot tell them
    // apart and need not.
    return setting ? preferredColorScheme(*setting) : std::nullopt;
}

QString storedAppearanceText(const AppSettings &settings)
{
    // Only a missing or non-text value becomes "system"; an unknown text is returned unchanged.
    return settings.stringValue(appearanceSettingKey, rawValue(AppearanceSetting::System));
}

void storeAppearance(AppSettings &settings, AppearanceSetting setting)
{
    settings.setValue(appearanceSettingKey, rawValue(setting));
}

} // namespace ui
