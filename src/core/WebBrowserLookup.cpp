/*
 * Answers in two stages whether something here can open an https address. First xdg-mime runs as a
 * child process and its answer is matched against the desktop entry files; if that gives nothing
 * for whatever reason, folders are searched for a browser executable. Both stages work from the
 * environment in the settings, and the first hit ends the search. The result is a path to a
 * desktop entry or to a program, and nothing is started to show an address.
 */
#include "WebBrowserLookup.h"

#include <QCoroProcess>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <array>

namespace core {

namespace browser_lookup_detail {

// The graphical browsers xdg-open falls back to when no handler is set.
constexpr std::array fallbackBrowsers = {"x-www-browser", "firefox", "firefox-esr", "chromium", "chromium-browser",
    "google-chrome", "epiphany", "konqueror"};

// A variable set to empty text counts as unset, so an empty XDG_DATA_HOME still leads to
// .local/share under the home folder.
QString folderOr(const QProcessEnvironment &environment, const QString &name, const QString &fallback)
{
    const QString value = environment.value(name);
    return value.isEmpty() ? fallback : value;
}

// The folders that hold desktop entries, most specific first.
QStringList applicationFolders(const QProcessEnvironment &environment)
{
    const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
    QStringList folders {
        folderOr(environment, QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"))};
    // Skipping empty parts matters: "/a::/b" would otherwise add "/applications" at the root of
    // the file system.
    folders += folderOr(environment, QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"))
                   .split(u':', Qt::SkipEmptyParts);
    for (QString &folder : folders)
        folder += QStringLiteral("/applications");
    return folders;
}

std::optional<QString> desktopEntryFile(const QString &entry, const QStringList &folders)
{
    // Only a plain file name: an answer never leads outside the applications folders.
    if (!entry.endsWith(QLatin1String(".desktop")) || entry.contains(u'/') || entry.startsWith(u'.'))
        return std::nullopt;
    // The first folder with a readable file wins, so a user's own entry hides a system one of the
    // same name.
    for (const QString &folder : folders) {
        const QFileInfo file(QDir(folder).filePath(entry));
        if (file.isFile() && file.isReadable())
            return file.absoluteFilePath();
    }
    return std::nullopt;
}

QString findProgram(const QString &name, const QStringList &folders)
{
    if (name.isEmpty())
        return {};
    // As in a shell, a name with a slash is a path and the folders are not searched.
    if (name.contains(u'/')) {
        const QFileInfo file(name);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    // Given an empty folder list, Qt searches the PATH of this process instead.
    return QStandardPaths::findExecutable(name, folders);
}

// The first desktop entry of xdg-mime's answer that exists.
std::optional<QString> installedEntry(const QByteArray &answer, const QProcessEnvironment &environment)
{
    // An answer of "a.desktop;b.desktop\n" yields two entries; the empty part after the line break
    // is dropped.
    const QStringList entries
        = QString::fromUtf8(answer).split(QRegularExpression(QStringLiteral("[;\\s]+")), Qt::SkipEmptyParts);
    const QStringList folders = applicationFolders(environment);
    for (const QString &entry : entries) {
        if (std::optional<QString> file = desktopEntryFile(entry, folders))
            return file;
    }
    return std::nullopt;
}

QStringList queryArguments()
{
    return {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/https")};
}

// The coroutine holds only a reference to the environment, so the caller must keep it alive until
// the task ends. Every failure gives none, which sends findWebBrowser on to its second stage.
QCoro::Task<std::optional<QString>> defaultHandler(const QProcessEnvironment &environment)
{
    const QString xdgMime = QStandardPaths::findExecutable(
        QStringLiteral("xdg-mime"), environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts));
    if (xdgMime.isEmpty())
        co_return std::nullopt;
    QProcess process;
    process.setProcessEnvironment(environment);
    // With null devices the child cannot wait for input and its error output is discarded; only
    // standard output is read.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Built outside the co_await: g++ 12 miscompiles string literals inside a co_await expression.
    const QStringList arguments = queryArguments();
    auto coProcess = qCoro(process);
    if (!co_await coProcess.start(xdgMime, arguments))
        co_return std::nullopt;
    if (!co_await coProcess.waitForFinished(std::chrono::milliseconds(5000))) {
        process.kill();
        // kill() does not wait for the child to end. This wait blocks the thread for at most a
        // second, so that the child is normally gone before the QProcess is destroyed.
        process.waitForFinished(1000);
        co_return std::nullopt;
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    // At most 4096 bytes are parsed, however much the child printed.
    co_return installedEntry(process.readAllStandardOutput().left(4096), environment);
}

// Folders given in the settings replace PATH for this search only; xdg-mime is still looked up on
// PATH.
std::optional<QString> browserProgram(const WebBrowserLookupSettings &settings)
{
    const QStringList folders = settings.programFolders.value_or(
        settings.environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts));
    // $BROWSER: programs separated by ":", each possibly with arguments ("firefox %s").
    for (const QString &entry : settings.environment.value(QStringLiteral("BROWSER")).split(u':', Qt::SkipEmptyParts)) {
        // Only the first word is looked up, since the question is whether the program exists, not
        // how to run it.
        const QString program = findProgram(entry.trimmed().section(u' ', 0, 0), folders);
        if (!program.isEmpty())
            return program;
    }
    for (const char *name : fallbackBrowsers) {
        const QString program = findProgram(QString::fromLatin1(name), folders);
        if (!program.isEmpty())
            return program;
    }
    return std::nullopt;
}

} // namespace browser_lookup_detail

// The settings are taken by value so that this frame owns the environment defaultHandler refers to
// while it is suspended. A reference to a temporary argument could dangle by then.
QCoro::Task<std::optional<QString>> findWebBrowser(WebBrowserLookupSettings settings)
{
    using namespace browser_lookup_detail;
    if (std::optional<QString> handler = co_await defaultHandler(settings.environment))
        co_return handler;
    co_return browserProgram(settings);
}

} // namespace core
