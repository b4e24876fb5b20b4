#pragma once

// The handwritten drawings of the learning records, one file per Lernit in the folder
// "drawings": "<Lernit identifier>.drawing", holding the bytes exactly as the note editor handed
// them over. A record without a drawing has no file.
//
// Not thread-safe; used on the GUI thread by the learning store.

#include "core/Result.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace learning {

class LearningDrawingFiles
{
public:
    explicit LearningDrawingFiles(QString drawingsDirectory);

    const QString &directory() const { return m_directory; }
    QString path(qint64 lernitID) const;

    // None for a missing or empty file; the error text when the file cannot be read.
    core::Result<std::optional<QByteArray>, QString> read(qint64 lernitID) const;
    // Bytes that are not empty are written atomically (folder created first); none or empty
    // bytes delete the file when there is one. Gives the error text.
    core::Result<void, QString> write(qint64 lernitID, const std::optional<QByteArray> &drawing) const;

private:
    QString m_directory;
};

} // namespace learning
