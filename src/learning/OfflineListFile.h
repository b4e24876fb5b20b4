#pragma once

// OfflineListFile: the mechanics of the offline lists (library.json, downloads.json): a bare JSON
// array written whole and atomically, read with a size cap. A list that is present but cannot be
// read or decoded is not thrown away: the store moves it aside as "<stem>.corrupt-<ms>.json" (with
// "-1", "-2" … while a name is taken) before its first write, so one bad record never turns into
// an empty list that overwrites the learner's saved items.
//
// Not thread-safe; used on the GUI thread by the store that owns the file.

#include "LearningManifestFile.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonArray>
#include <QString>

namespace learning {

class OfflineListFile
{
public:
    OfflineListFile(const QString &rootDirectory, const QString &fileName);

    const QString &path() const { return m_file.path(); }
    const QString &rootDirectory() const { return m_file.rootDirectory(); }

    struct Reading
    {
        enum class Outcome {
            Missing,
            Damaged, // present but unreadable, not JSON or not an array
            Read,
        };
        Outcome outcome = Outcome::Missing;
        QString description;
        QJsonArray list;
    };
    Reading read() const;

    // Moves the file aside; gives the new file name, or the move's error text.
    core::Result<QString, QString> moveAside(const QDateTime &now) const { return m_file.moveAside(now); }

    // Creates the folder (0700) and replaces the file atomically.
    core::Result<void, QString> write(const QJsonArray &list) const;

private:
    LearningManifestFile m_file;
};

// The largest list file read; far above any real list, small enough to never strain memory.
inline constexpr qint64 offlineListSizeCap = 64 * 1024 * 1024;

} // namespace learning
