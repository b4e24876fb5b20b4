#pragma once

// The file mechanics shared by learning.json, positions.json and bookmarks.json: reading the
// file and its schemaVersion header, moving a damaged file aside without ever overwriting an
// earlier copy, writing the two-key envelope atomically, and deleting the file. It holds no
// state beyond its paths; the stores turn its outcomes into their persistence state.
//
// Not thread-safe; used on the GUI thread by the store that owns the file.

#include "core/FileError.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace learning {

class LearningManifestFile
{
public:
    // fileName like "positions.json"; listKey the envelope's list key ("positions").
    LearningManifestFile(QString rootDirectory, QString fileName, QString listKey);

    const QString &rootDirectory() const { return m_rootDirectory; }
    const QString &path() const { return m_path; }
    const QString &listKey() const { return m_listKey; }

    struct Reading
    {
        enum class Outcome {
            Missing, // nothing at the path
            Unreadable, // something there that cannot be read (a folder, no permission)
            Damaged, // not JSON, not an object, or no integer schemaVersion
            Read, // version and whole document available
        };
        Outcome outcome = Outcome::Missing;
        QString description; // why Unreadable or Damaged
        qint64 version = 0;
        QJsonObject document;
    };
    Reading read() const;

    // Moves the file to "<stem>.corrupt-<ms>.json", or "<stem>.corrupt-<ms>-<n>.json" while a
    // name is taken, in the same folder. Gives the new file name, or the move's error text.
    core::Result<QString, QString> moveAside(const QDateTime &now) const;

    // Writes {listKey: list, "schemaVersion": version} atomically, creating the folder first.
    // Gives the description of the encoding or file error.
    core::Result<void, QString> write(qint64 version, const QJsonArray &list) const;

    // Deletes whatever is at the path (a folder in the way included).
    core::Result<void, core::FileError> remove() const;

private:
    QString m_rootDirectory;
    QString m_fileName;
    QString m_path;
    QString m_listKey;
};

// Whether anything, even a dangling link, is at a path.
bool itemExists(const QString &path);
// Removes a file, a link or a whole folder.
core::Result<void, core::FileError> removeItem(const QString &path);
// Deletes one file or link (never a folder); nothing at the path is no failure. A failure names the
// path and the system's reason.
core::Result<void, core::FileError> removeFileIfPresent(const QString &path);

} // namespace learning
