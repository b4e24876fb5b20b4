#pragma once

// AIFileStore: the conventions every AI file follows.
//  - Roots: application data and cache folders, each with "VarnelAI"; inside the data root one
//    folder per account key. Each root holds a CACHEDIR.TAG so backup tools leave it out.
//  - load(): the schema-versioned read with five outcomes; a file that does not decode is moved
//    aside in its folder as "<name>.corrupt-<ms since 1970>.json" (never over an existing file).
//  - encode()/writeFile(): compact JSON with sorted keys, dates as seconds since 1970, written
//    atomically as a 0600 file in 0700 folders.
//  - sha256Hex and the account key ("local", or 16 hex digits derived from the platform id).
// Only regular files are read (never through a link, never a FIFO) and reads are size-capped.
// Thread: stateless functions, any thread; callers serialise writes to one path.

#include "AIFileLoadResult.h"
#include "core/DecodeError.h"
#include "core/FileError.h"
#include "core/JsonRead.h"
#include "core/JsonWrite.h"
#include "core/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QStandardPaths>
#include <QString>

#include <functional>
#include <optional>

namespace ai {

class AIFileStore
{
public:
    using Clock = std::function<QDateTime()>;
    template <class T> using Decoder = std::function<core::Result<T, core::DecodeError>(const QJsonObject &)>;

    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

    // The first writable folder of `location` with "VarnelAI" appended. Without one, the data root
    // is "VarnelAI" in the temporary folder and the cache root "VarnelCaches/VarnelAI" there, so
    // clearing the caches never deletes conversations or connections.
    static QString rootDirectory(QStandardPaths::StandardLocation location);
    // The same for a given writable folder (empty: none).
    static QString rootDirectory(QStandardPaths::StandardLocation location, const QString &writable);
    static QString supportRoot() { return rootDirectory(QStandardPaths::AppDataLocation); }
    static QString cachesRoot() { return rootDirectory(QStandardPaths::CacheLocation); }
    // The account's folder in a support root.
    static QString accountDirectory(const QString &supportRoot, const QString &accountKey);

    // Creates the folder (0700, with parents) and puts a CACHEDIR.TAG in it. Errors are ignored.
    static void ensureDirectory(const QString &directory);

    // The five-outcome load. `decode` reads the body from the whole top-level object.
    template <class T>
    static AIFileLoadResult<T> load(const QString &path, qint64 supportedVersion, const Decoder<T> &decode,
        const Clock &now = &QDateTime::currentDateTimeUtc)
    {
        QJsonObject object;
        const AIFileLoadResult<QJsonObject> header = loadHeader(path, supportedVersion, now, object);
        if (header.outcome != AIFileLoadResult<QJsonObject>::Case::loaded)
            return header.template without<T>();
        core::Result<T, core::DecodeError> body = decode(object);
        if (!body)
            return quarantine(path, now).template without<T>();
        return AIFileLoadResult<T>::loaded(std::move(body).value());
    }

    // Moves a damaged file aside; quarantined(new name) or unreadable(message).
    static AIFileLoadResult<QJsonObject> quarantine(
        const QString &path, const Clock &now = &QDateTime::currentDateTimeUtc);

    static core::Result<QByteArray, core::json::EncodeError> encode(const QJsonObject &object);
    // Encodes, ensures the file's folder and writes atomically (0600 file, 0700 folders).
    static core::Result<void, core::FileError> writeFile(const QString &path, const QJsonObject &object);

    // The first `count` bytes of the SHA-256 digest as lower-case hex (all 32 when count > 32).
    static QString sha256Hex(const QByteArray &bytes, int count);
    static QString sha256HexOfString(const QString &text, int count);

    // "local" for none or empty; else 16 lower-case hex digits of SHA-256("varnel-ai-acct-1" + id).
    static QString accountKey(const std::optional<QString> &identifier);

private:
    static AIFileLoadResult<QJsonObject> loadHeader(
        const QString &path, qint64 supportedVersion, const Clock &now, QJsonObject &object);
};

} // namespace ai
