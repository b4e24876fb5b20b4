/*
 * Finds the folders for AI data, reads and writes the JSON files in them and derives account keys.
 * A load passes through loadHeader(), which checks the file and its version before the caller's
 * decoder sees the body; damage found at either stage ends in quarantine(). Writing encodes the
 * whole object first and then replaces the file atomically. The functions share no state, so
 * callers must keep writes to the same path in order.
 */
#include "AIFileStore.h"

#include "core/AtomicFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace ai {

namespace {

// Fixed for every build: an account must find its folder and its secure-store items again.
constexpr char kAccountKeyPrefix[] = "varnel-ai-acct-1";
// Counts the characters without the closing NUL, so an accidental edit that changes the prefix
// length fails to compile.
static_assert(sizeof kAccountKeyPrefix - 1 == 16);

// Tools that honour CACHEDIR.TAG look for this signature at the very start of the file, so the
// first line must stay exactly as it is; the second is free text.
constexpr char kCacheDirTag[] = "Signature: 8a477f597d28d172789f06886806bc55\n"
                                "# This folder holds Varnel's AI data; backup tools may leave it out.\n";

QString fileStoreText(const char *english)
{
    return QCoreApplication::translate("AIFileStore", english);
}

} // namespace

QString AIFileStore::rootDirectory(QStandardPaths::StandardLocation location)
{
    return rootDirectory(location, QStandardPaths::writableLocation(location));
}

QString AIFileStore::rootDirectory(QStandardPaths::StandardLocation location, const QString &writable)
{
    QString base = writable;
    if (base.isEmpty()) {
        base = QDir::tempPath();
        // With /tmp as the temporary folder, a cache location gives /tmp/VarnelCaches/VarnelAI and
        // any other gives /tmp/VarnelAI, which keeps the two roots apart.
        if (location == QStandardPaths::CacheLocation || location == QStandardPaths::GenericCacheLocation)
            base = QDir(base).filePath(QStringLiteral("VarnelCaches"));
    }
    return QDir(base).filePath(QStringLiteral("VarnelAI"));
}

QString AIFileStore::accountDirectory(const QString &supportRoot, const QString &accountKey)
{
    return QDir(supportRoot).filePath(accountKey);
}

void AIFileStore::ensureDirectory(const QString &directory)
{
    if (!core::ensurePrivateDirectory(directory))
        return;
    const QString tag = QDir(directory).filePath(QStringLiteral("CACHEDIR.TAG"));
    // An existing tag is left alone, so repeated calls do not rewrite it.
    if (!QFileInfo::exists(tag))
        core::discardResult(core::writeFileAtomically(tag, QByteArray(kCacheDirTag)),
            "the tag only tells backup tools to skip the cache");
}

AIFileLoadResult<QJsonObject> AIFileStore::loadHeader(
    const QString &path, qint64 supportedVersion, const Clock &now, QJsonObject &object)
{
    using Result = AIFileLoadResult<QJsonObject>;
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one; the extra test sends that to the
    // unreadable result below instead of reporting a missing file.
    if (!info.exists() && !info.isSymLink())
        return Result::missing();
    // isFile() also follows links, so a link to a regular file has to be refused by its own test.
    if (info.isSymLink() || !info.isFile())
        return Result::unreadable(fileStoreText("The file is not a regular file."));
    // Checked before reading so that a huge file is not pulled into memory; exactly 64 MiB still
    // passes.
    if (info.size() > maximumFileSize)
        return Result::unreadable(fileStoreText("The file is too large to read."));
    core::Result<QByteArray, core::FileError> bytes = core::readWholeFile(path);
    if (!bytes)
        return Result::unreadable(bytes.error().reason);
    core::json::Read<QJsonObject> parsed = core::json::parseObject(*bytes);
    if (!parsed)
        return quarantine(path, now);
    core::json::Read<qint64> version = core::json::requiredInteger(*parsed, u"schemaVersion");
    if (!version)
        return quarantine(path, now);
    // Comes before the body is decoded, so a newer layout is not mistaken for damage and moved
    // aside. With 3 supported, a file at 4 gives newerSchema(4), while 2 goes on to the decoder.
    if (supportedVersion < *version)
        return Result::newerSchema(*version);
    // The parsed object leaves through the out parameter and only on this path; the empty object
    // in the result is a placeholder, as load() looks at the outcome alone.
    object = std::move(parsed).value();
    return Result::loaded(QJsonObject());
}

AIFileLoadResult<QJsonObject> AIFileStore::quarantine(const QString &path, const Clock &now)
{
    const double seconds = double(now().toMSecsSinceEpoch()) / 1000.0;
    const qint64 milliseconds = std::llround(seconds * 1000.0);
    const QFileInfo info(path);
    // Only the last suffix is dropped: "chat.v2.json" becomes "chat.v2.corrupt-<ms>.json".
    const QString name = info.completeBaseName() + QStringLiteral(".corrupt-") + QString::number(milliseconds)
        + QStringLiteral(".json");
    const QString target = info.dir().filePath(name);
    // QFile::rename refuses an existing target: a second damaged file in the same millisecond
    // stays where it is and is reported as unreadable.
    QFile file(path);
    if (!file.rename(target))
        return AIFileLoadResult<QJsonObject>::unreadable(file.errorString());
    return AIFileLoadResult<QJsonObject>::quarantined(name);
}

core::Result<QByteArray, core::json::EncodeError> AIFileStore::encode(const QJsonObject &object)
{
    return core::json::serialize(object, core::json::Layout::Compact);
}

core::Result<void, core::FileError> AIFileStore::writeFile(const QString &path, const QJsonObject &object)
{
    auto bytes = encode(object);
    // A failed encode returns here, before the file at the path is touched.
    if (!bytes)
        return core::fail(core::FileError {path, bytes.error().description});
    return core::writeFileAtomically(path, *bytes);
}

QString AIFileStore::sha256Hex(const QByteArray &bytes, int count)
{
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    // The count is in bytes and each gives two digits: 8 yields 16 digits, 40 is cut to 32 and
    // yields 64, and a negative count yields an empty string.
    return QString::fromLatin1(digest.left(qBound(0, count, int(digest.size()))).toHex());
}

QString AIFileStore::sha256HexOfString(const QString &text, int count)
{
    return sha256Hex(text.toUtf8(), count);
}

QString AIFileStore::accountKey(const std::optional<QString> &identifier)
{
    // An empty identifier is treated like none; otherwise it would hash the bare prefix and get a
    // folder of its own.
    if (!identifier || identifier->isEmpty())
        return QStringLiteral("local");
    return sha256Hex(QByteArray(kAccountKeyPrefix) + identifier->toUtf8(), 8);
}

} // namespace ai
