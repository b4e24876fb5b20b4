// findWebBrowser against the real xdg-mime in a desktop of temporary folders: nothing set up, a
// default https handler, a handler whose desktop entry is gone, $BROWSER and x-www-browser.

#include "core/WebBrowserLookup.h"

#include "support/Await.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds a throwaway desktop under one temporary folder and the lookup settings that point into
// it, so results depend on what a test installs and not on the machine's own browsers. Tests add
// files or change the settings between lookups, and each lookup is expected to see the new state.
class BrowserDesktop
{
public:
    BrowserDesktop()
    {
        // Created up front because opening a QFile for writing does not create missing parent
        // folders.
        for (const char *folder : {"data/applications", "config", "system-data", "system-config", "bin"})
            QDir(m_root.path()).mkpath(QString::fromLatin1(folder));
        // Starts from an empty environment, so a BROWSER variable or desktop setting of the
        // machine cannot leak into the lookup.
        settings.environment = QProcessEnvironment();
        // The real PATH is kept so that xdg-mime and the tools it calls can still be found.
        settings.environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        settings.environment.insert(QStringLiteral("HOME"), m_root.path());
        settings.environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        settings.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        settings.environment.insert(QStringLiteral("XDG_DATA_DIRS"), path("system-data"));
        settings.environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), path("system-config"));
        // Browser programs are expected from this folder, which is not added to PATH.
        settings.programFolders = QStringList {path("bin")};
    }

    QString path(const char *relative) const { return QDir(m_root.path()).filePath(QString::fromLatin1(relative)); }

    // A failed ASSERT here returns from this helper only; the calling test runs on, though it is
    // marked as failed.
    void write(const char *relative, const QByteArray &text, bool executable = false) const
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

    // A desktop entry for https and the association that makes it the default.
    void installHandler(bool withEntry)
    {
        if (withEntry)
            write("data/applications/demo-browser.desktop",
                "[Desktop Entry]\nType=Application\nName=Demo Browser\nExec=demo-browser %u\n"
                "MimeType=x-scheme-handler/https;\n");
        // Written in both cases: without the entry, the association names a desktop file that does
        // not exist.
        write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=demo-browser.desktop\n");
    }

    core::WebBrowserLookupSettings settings;

private:
    QTemporaryDir m_root;
};

// Searches the test process's own PATH, the same value the desktop's environment receives.
bool haveXdgMime()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty();
}

} // namespace

TEST(WebBrowserLookup, FindsNothingOnADesktopWithoutABrowser)
{
    BrowserDesktop desktop;
    EXPECT_EQ(test::await(core::findWebBrowser(desktop.settings)), std::nullopt);
}

TEST(WebBrowserLookup, FindsTheDefaultHttpsHandlerOnlyWhileItsDesktopEntryExists)
{
    // On CI a missing xdg-mime fails the test, so this coverage cannot vanish unnoticed; elsewhere
    // the test is skipped.
    if (!haveXdgMime()) {
        if (qEnvironmentVariable("CI") == QStringLiteral("true"))
            FAIL() << "xdg-mime is missing (package xdg-utils)";
        GTEST_SKIP() << "xdg-mime is missing (package xdg-utils)";
    }
    BrowserDesktop desktop;
    desktop.installHandler(false);
    EXPECT_EQ(test::await(core::findWebBrowser(desktop.settings)), std::nullopt);
    desktop.installHandler(true);
    // The answer is the path of the desktop entry, not the program on its Exec line.
    EXPECT_EQ(test::await(core::findWebBrowser(desktop.settings)),
        std::optional<QString>(desktop.path("data/applications/demo-browser.desktop")));
}

TEST(WebBrowserLookup, FallsBackToBrowserProgramsAsXdgOpenDoes)
{
    BrowserDesktop desktop;
    // $BROWSER names programs with arguments; one that is not installed is passed over.
    desktop.settings.environment.insert(QStringLiteral("BROWSER"), QStringLiteral("not-installed:my-browser %s"));
    // Neither name in the list has a program yet, so the variable alone yields nothing.
    EXPECT_EQ(test::await(core::findWebBrowser(desktop.settings)), std::nullopt);
    desktop.write("bin/my-browser", "#!/bin/sh\n", true);
    // Once the second name exists it is found, and the result is the bare program path without the
    // %s argument.
    EXPECT_EQ(
        test::await(core::findWebBrowser(desktop.settings)), std::optional<QString>(desktop.path("bin/my-browser")));

    desktop.settings.environment.remove(QStringLiteral("BROWSER"));
    // my-browser is still in the folder, but nothing names it any more.
    EXPECT_EQ(test::await(core::findWebBrowser(desktop.settings)), std::nullopt);
    // A file that is not executable is no browser.
    desktop.write("bin/x-www-browser", "#!/bin/sh\n", false);
    EXPECT_EQ(test::await(core::findWebBrowser(desktop.settings)), std::nullopt);
    desktop.write("bin/x-www-browser", "#!/bin/sh\n", true);
    EXPECT_EQ(
        test::await(core::findWebBrowser(desktop.settings)), std::optional<QString>(desktop.path("bin/x-www-browser")));
}
