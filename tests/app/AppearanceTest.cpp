/*
 * Checks how a stored appearance text becomes a light or dark colour scheme, from parsing the raw
 * text to the window colour of the application's palette. The plain tests cover conversions of
 * texts, portal values and palettes; the fixture tests write to a settings file in a temporary
 * folder. A stored light or dark decides alone, while other texts let the desktop's scheme
 * through. The desktop objects are built without portal access, so values applied by hand stand
 * for the portal's answers. Settings, desktop and controller work live: a change to either source
 * shows in the controller on the next line.
 */
#include "ui/AppSettings.h"
#include "ui/AppearanceController.h"
#include "ui/AppearanceSetting.h"
#include "ui/DesktopColorScheme.h"
#include "ui/VarnelTheme.h"

#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ui;

namespace {

class AppearanceTest : public ::testing::Test
{
protected:
    // Runs before each test on a newly built fixture, so no test reads settings left by another.
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        settings.useFile(settingsPath());
    }
    // Moves the settings off the file the test used while the folder still exists, since members
    // are destroyed only after TearDown().
    void TearDown() override { settings.useFile(directory.filePath(QStringLiteral("other.ini"))); }

    QString settingsPath() const { return directory.filePath(QStringLiteral("settings.ini")); }

    // Must stay above settings: the initialiser there calls settingsPath(), which reads this
    // folder, and members are built in the order of declaration.
    QTemporaryDir directory;
    AppSettings settings {settingsPath()};
};

} // namespace

TEST(AppearanceSetting, AcceptsExactlyTheThreeRawValues)
{
    EXPECT_EQ(appearanceSettingFromRaw(QStringLiteral("system")), AppearanceSetting::System);
    EXPECT_EQ(appearanceSettingFromRaw(QStringLiteral("light")), AppearanceSetting::Light);
    EXPECT_EQ(appearanceSettingFromRaw(QStringLiteral("dark")), AppearanceSetting::Dark);
    // Matching is exact in case and spacing, and the empty text is no setting either. The parser
    // answers nullopt rather than System, so the caller chooses the default.
    for (const char *other : {"Dark", "Light", "SYSTEM", "", " dark", "dark ", "auto"})
        EXPECT_EQ(appearanceSettingFromRaw(QLatin1String(other)), std::nullopt) << other;
    // What rawValue() writes must parse back to the same setting, or a stored choice would be lost
    // on the next read.
    for (const AppearanceSetting setting : allAppearanceSettings)
        EXPECT_EQ(appearanceSettingFromRaw(rawValue(setting)), setting);
}

TEST(AppearanceSetting, TitlesAndSymbolsOfThePicker)
{
    EXPECT_EQ(displayTitle(AppearanceSetting::System), QStringLiteral("System"));
    EXPECT_EQ(displayTitle(AppearanceSetting::Light), QStringLiteral("Light"));
    EXPECT_EQ(displayTitle(AppearanceSetting::Dark), QStringLiteral("Dark"));
    EXPECT_EQ(symbolName(AppearanceSetting::System), QStringLiteral("circle.lefthalf.filled"));
    EXPECT_EQ(symbolName(AppearanceSetting::Light), QStringLiteral("sun.max"));
    EXPECT_EQ(symbolName(AppearanceSetting::Dark), QStringLiteral("moon"));
}

TEST(AppearanceSetting, OnlyLightAndDarkFixTheScheme)
{
    EXPECT_EQ(preferredColorScheme(QStringLiteral("light")), ColorScheme::Light);
    EXPECT_EQ(preferredColorScheme(QStringLiteral("dark")), ColorScheme::Dark);
    // System gives the same nullopt as an unknown text: no fixed scheme, so the desktop has to be
    // asked.
    EXPECT_EQ(preferredColorScheme(QStringLiteral("system")), std::nullopt);
    EXPECT_EQ(preferredColorScheme(QStringLiteral("Dark")), std::nullopt);
    EXPECT_EQ(preferredColorScheme(QStringLiteral("")), std::nullopt);
}

TEST(DesktopColorScheme, ReadsThePortalValueInEitherWrapping)
{
    using D = DesktopColorScheme;
    // In the portal's color-scheme setting 1 prefers dark, 2 prefers light and 0 states no
    // preference; a number outside these, such as 7, is read like 0.
    EXPECT_EQ(D::schemeFromPortalValue(QVariant::fromValue(1u)), ColorScheme::Dark);
    EXPECT_EQ(D::schemeFromPortalValue(QVariant::fromValue(2u)), ColorScheme::Light);
    EXPECT_EQ(D::schemeFromPortalValue(QVariant::fromValue(0u)), std::nullopt);
    EXPECT_EQ(D::schemeFromPortalValue(QVariant::fromValue(7u)), std::nullopt);
    // Read() answers the value wrapped twice.
    const QVariant once = QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u)));
    // Here the number sits in one QDBusVariant and on the next line in two, and both must unwrap
    // to 1.
    EXPECT_EQ(D::schemeFromPortalValue(once), ColorScheme::Dark);
    EXPECT_EQ(D::schemeFromPortalValue(QVariant::fromValue(QDBusVariant(once))), ColorScheme::Dark);
    // Anything that is not a number is no preference.
    EXPECT_EQ(D::schemeFromPortalValue(QVariant(QStringLiteral("1"))), std::nullopt);
    EXPECT_EQ(D::schemeFromPortalValue(QVariant()), std::nullopt);
}

TEST(DesktopColorScheme, FallsBackToThePaletteLightness)
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    EXPECT_EQ(DesktopColorScheme::schemeFromPalette(dark), ColorScheme::Dark);
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    EXPECT_EQ(DesktopColorScheme::schemeFromPalette(light), ColorScheme::Light);

    DesktopColorScheme desktop(DesktopColorScheme::PortalAccess::None);
    QSignalSpy changes(&desktop, &DesktopColorScheme::schemeChanged);
    // The starting scheme depends on the machine's palette, so the test takes whatever it finds
    // and pushes the opposite. From Light it applies 1, goes to Dark, and 0 then brings Light
    // back.
    const ColorScheme fallback = desktop.scheme();
    const ColorScheme other = fallback == ColorScheme::Dark ? ColorScheme::Light : ColorScheme::Dark;
    desktop.applyPortalValue(QVariant::fromValue(other == ColorScheme::Dark ? 1u : 2u));
    EXPECT_EQ(desktop.scheme(), other);
    desktop.applyPortalValue(QVariant::fromValue(0u)); // no preference: back to the fallback
    EXPECT_EQ(desktop.scheme(), fallback);
    // One signal for the move away from the fallback and one for the return.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(AppearanceTest, StoredSettingIsAppliedLiveAndUnknownTextsFollowTheDesktop)
{
    DesktopColorScheme desktop(DesktopColorScheme::PortalAccess::None);
    desktop.applyPortalValue(QVariant::fromValue(1u)); // the desktop prefers dark
    AppearanceController controller(&desktop, &settings);
    EXPECT_EQ(storedAppearanceText(settings), QStringLiteral("system"));
    EXPECT_EQ(controller.scheme(), ColorScheme::Dark);

    storeAppearance(settings, AppearanceSetting::Light);
    EXPECT_EQ(settings.value(QStringLiteral("varnelAppearance")).toString(), QStringLiteral("light"));
    EXPECT_EQ(controller.scheme(), ColorScheme::Light);
    EXPECT_EQ(VarnelTheme::colorScheme(), ColorScheme::Light);
    EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window),
        VarnelTheme::color(NamedColor::VCanvas, ColorScheme::Light));

    // A desktop change does not override a fixed choice.
    desktop.applyPortalValue(QVariant::fromValue(1u));
    EXPECT_EQ(controller.scheme(), ColorScheme::Light);

    for (const char *text : {"Dark", "", "bogus"}) {
        // Replaces the fixed light by a text that is no setting, so the controller must return to
        // the desktop's dark.
        settings.setValue(QStringLiteral("varnelAppearance"), QString::fromLatin1(text));
        EXPECT_EQ(controller.scheme(), ColorScheme::Dark) << text;
    }
    // The stored text is still "bogus", so a change to light must come through; this tells
    // following the desktop apart from a fixed dark.
    desktop.applyPortalValue(QVariant::fromValue(2u));
    EXPECT_EQ(controller.scheme(), ColorScheme::Light);

    // The desktop is light by now, so dark can come only from the stored choice.
    storeAppearance(settings, AppearanceSetting::Dark);
    EXPECT_EQ(controller.scheme(), ColorScheme::Dark);
    EXPECT_EQ(
        QGuiApplication::palette().color(QPalette::Window), VarnelTheme::color(NamedColor::VCanvas, ColorScheme::Dark));
    // The theme's scheme is static and outlives this test, so light is set again for the tests
    // that run after it in the same process.
    VarnelTheme::setColorScheme(ColorScheme::Light);
}

TEST_F(AppearanceTest, AValueOfTheWrongTypeReadsAsTheDefault)
{
    settings.setValue(QStringLiteral("varnelAppearance"), 42);
    // QVariant::toBool() would turn this text into true, so the false expected below shows that
    // the type is checked before the value is used.
    settings.setValue(QStringLiteral("varnelHasSeenWelcome"), QStringLiteral("banana"));
    EXPECT_EQ(storedAppearanceText(settings), QStringLiteral("system"));
    EXPECT_FALSE(settings.boolValue(QStringLiteral("varnelHasSeenWelcome"), false));
    settings.setValue(QStringLiteral("varnelHasSeenWelcome"), true);
    EXPECT_TRUE(settings.boolValue(QStringLiteral("varnelHasSeenWelcome"), false));
}

TEST_F(AppearanceTest, DamagedSettingsFileReadsAsDefaultsAndIsKeptAside)
{
    const QString path = directory.filePath(QStringLiteral("damaged.ini"));
    // The doubled backslashes put the characters \0 in the file, not a NUL byte, which would end
    // the array built from this literal. The loop then appends all 256 byte values, NUL included.
    QByteArray garbage("[General]\nvarnelAppearance=@Variant(\\0\\0\\0\\x7f\\xff\\xff)\n\x01\x02\xff\xfe[[[=\n");
    for (int i = 0; i < 256; ++i)
        garbage.append(char(i));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    // Closing flushes the bytes, so useFile() finds the whole damaged file on disk.
    file.close();

    settings.useFile(path);
    EXPECT_EQ(storedAppearanceText(settings), QStringLiteral("system"));
    EXPECT_FALSE(settings.boolValue(QStringLiteral("varnelHasSeenWelcome"), false));
    // The damaged path must stay usable: a new choice can be stored and read back after the
    // defaults were served.
    storeAppearance(settings, AppearanceSetting::Dark);
    EXPECT_EQ(storedAppearanceText(settings), QStringLiteral("dark"));

    // The damaged bytes are kept aside, unchanged.
    const QStringList aside = QDir(directory.path()).entryList({QStringLiteral("damaged.ini.corrupt-*")}, QDir::Files);
    // Exactly one copy, although the settings were read and then written after the damage was met.
    ASSERT_EQ(aside.size(), 1);
    QFile kept(directory.filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), garbage);
}
