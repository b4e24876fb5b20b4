#pragma once

// The handwritten drawings of the learning records, one file per Lernit in the folder "drawings",
// holding the bytes exactly as the note editor handed them over. A save that changes a drawing
// writes it under a name of its own ("<Lernit identifier>-<UUID>.drawing", named by the record in
// the list); files written before that carry the fixed name "<Lernit identifier>.drawing", which a
// record without a name still reads. A record without a drawing has no file.
//
// Not thread-safe; used on the learning store's writer thread.

#include "core/Result.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>

namespace learning {

// Whether `name` is one a save gives a drawing of that Lernit (no folder, nothing else).
bool isDrawingFileNameOf(const QString &name, qint64 lernitID);

class LearningDrawingFiles
{
public:
    explicit LearningDrawingFiles(QString drawingsDirectory);

    // A name no earlier save of the Lernit used.
    static QString newFileName(qint64 lernitID);

    const QString &directory() const { return m_directory; }
    // `name` empty: the fixed name of the older layout.
    QString path(qint64 lernitID, const QString &name = {}) const;

    // None for a missing or empty file; the error text when the file cannot be read.
    core::Result<std::optional<QByteArray>, QString> read(qint64 lernitID, const QString &name = {}) const;
    // Bytes that are not empty are written atomically (folder created first); none or empty
    // bytes delete the file when there is one. Gives the error text.
    core::Result<void, QString> write(
        qint64 lernitID, const std::optional<QByteArray> &drawing, const QString &name = {}) const;
    // Deletes the file when there is one; a file left behind is an unnamed one (see below).
    void removeIfPresent(qint64 lernitID, const QString &name) const;
    // Deletes the drawing files (only names of ours) that no record names: those of saves a kill
    // cut short and those replaced by a later save. `named` holds the file names in use.
    void removeUnnamed(const QSet<QString> &named) const;

private:
    QString m_directory;
};

} // namespace learning
