#pragma once

// Where the catalogue's cache files live and how they are read. Internal to the catalogue library.

#include "core/AtomicFile.h"
#include "core/JsonBounded.h"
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

// The key of a cache file that names the platform host whose data it holds.
inline QString platformHostKey()
{
    return QStringLiteral("platformHost");
}

// The payload of a cache file; a missing, unreadable or undecodable file is no cache at all, and
// so is one larger than `maximumBytes` (not read), anything but a regular file (not opened), and
// one saved for another platform host than `platformHost` (or for none named).
// `Payload::fromJson(const QJsonValue &) -> core::json::Read<Payload>`.
template <class Payload>
std::optional<Payload> readCachePayload(const QString &path, qint64 maximumBytes, const QString &platformHost)
{
    core::Result<QByteArray, core::FileError> bytes = core::readWholeFile(path, maximumBytes);
    if (!bytes)
        return std::nullopt;
    core::json::Read<QJsonValue> value = core::json::parseBounded(*bytes);
    if (!value || !value->isObject())
        return std::nullopt;
    const QJsonValue host = value->toObject().value(platformHostKey());
    if (!host.isString() || host.toString() != platformHost)
        return std::nullopt;
    core::json::Read<Payload> payload = Payload::fromJson(*value);
    if (!payload)
        return std::nullopt;
    return std::move(payload).value();
}

} // namespace catalogue::detail
