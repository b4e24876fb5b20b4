#pragma once

// Where the catalogue's cache files live and how they are read. Internal to the catalogue library.

#include "core/AtomicFile.h"
#include "core/JsonRead.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <optional>

namespace catalogue::detail {

// The given folder, else the user's cache folder (QStandardPaths::CacheLocation), else the
// temporary folder.
inline QString cacheDirectory(const QString &given = {})
{
    if (!given.isEmpty())
        return given;
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return caches.isEmpty() ? QDir::tempPath() : caches;
}

// The payload of a cache file; a missing, unreadable or undecodable file is no cache at all, and
// so is one larger than `maximumBytes` (not read) or anything but a regular file (not opened).
// `Payload::fromBytes(const QByteArray &) -> core::json::Read<Payload>`.
template <class Payload> std::optional<Payload> readCachePayload(const QString &path, qint64 maximumBytes)
{
    core::Result<QByteArray, core::FileError> bytes = core::readWholeFile(path, maximumBytes);
    if (!bytes)
        return std::nullopt;
    core::json::Read<Payload> payload = Payload::fromBytes(*bytes);
    if (!payload)
        return std::nullopt;
    return std::move(payload).value();
}

} // namespace catalogue::detail
