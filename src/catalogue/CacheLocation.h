#pragma once

// Where the catalogue's cache files live: the given folder, else the user's cache folder
// (QStandardPaths::CacheLocation), else the temporary folder. Internal to the catalogue library.

#include <QDir>
#include <QStandardPaths>
#include <QString>

namespace catalogue::detail {

inline QString cacheDirectory(const QString &given = {})
{
    if (!given.isEmpty())
        return given;
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return caches.isEmpty() ? QDir::tempPath() : caches;
}

} // namespace catalogue::detail
