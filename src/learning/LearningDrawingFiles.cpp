#include "LearningDrawingFiles.h"

#include "LearningManifestFile.h"
#include "core/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

namespace learning {

LearningDrawingFiles::LearningDrawingFiles(QString drawingsDirectory) : m_directory(std::move(drawingsDirectory)) { }

QString LearningDrawingFiles::path(qint64 lernitID) const
{
    return QDir(m_directory).filePath(QString::number(lernitID) + QStringLiteral(".drawing"));
}

core::Result<std::optional<QByteArray>, QString> LearningDrawingFiles::read(qint64 lernitID) const
{
    const QString file = path(lernitID);
    if (!itemExists(file))
        return std::optional<QByteArray> {};
    core::Result<QByteArray, core::FileError> bytes = core::readWholeFile(file);
    if (!bytes)
        return core::fail(bytes.error().toString());
    if (bytes->isEmpty())
        return std::optional<QByteArray> {};
    return std::optional<QByteArray> {*bytes};
}

core::Result<void, QString> LearningDrawingFiles::write(qint64 lernitID, const std::optional<QByteArray> &drawing) const
{
    const QString file = path(lernitID);
    if (drawing && !drawing->isEmpty()) {
        // The learning folder first, so that it is private even when a drawing is its first file.
        if (core::Result<void, core::FileError> made
            = core::ensurePrivateDirectory(QFileInfo(m_directory).absolutePath());
            !made)
            return core::fail(made.error().toString());
        core::Result<void, core::FileError> written = core::writeFileAtomically(file, *drawing);
        if (!written)
            return core::fail(written.error().toString());
        return {};
    }
    if (!itemExists(file))
        return {};
    core::Result<void, core::FileError> removed = removeItem(file);
    if (!removed)
        return core::fail(removed.error().toString());
    return {};
}

} // namespace learning
