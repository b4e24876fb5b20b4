/*
 * Stores each drawing as raw bytes in a file whose name carries the Lernit's identifier, and
 * treats an empty drawing as no drawing in both directions. A caller takes a fresh name from
 * newFileName and passes it to write; removeIfPresent deletes a single file, and removeUnnamed
 * sweeps up what no record names. One name pattern decides which files count as drawings.
 */
#include "LearningDrawingFiles.h"

#include "LearningManifestFile.h"
#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace learning {

namespace {

const QRegularExpression &drawingNamePattern()
{
    // Group 1 is the identifier: 19 digits are enough for the largest qint64, 9223372036854775807.
    // Group 2, the dash and UUID, is optional so that the older fixed names match too.
    static const QRegularExpression pattern(
        QStringLiteral("^(-?[0-9]{1,19})(-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})?\\.drawing$"));
    return pattern;
}

} // namespace

bool isDrawingFileNameOf(const QString &name, qint64 lernitID)
{
    const QRegularExpressionMatch match = drawingNamePattern().match(name);
    // Group 2 must be there, so the fixed name "42.drawing" is refused. Comparing texts rather
    // than numbers also refuses "042-<UUID>.drawing" for Lernit 42.
    return match.hasMatch() && match.hasCaptured(2) && match.captured(1) == QString::number(lernitID);
}

LearningDrawingFiles::LearningDrawingFiles(QString drawingsDirectory) : m_directory(std::move(drawingsDirectory)) { }

QString LearningDrawingFiles::newFileName(qint64 lernitID)
{
    // QUuid writes lower case, but the pattern accepts only upper case; without toUpper the file
    // would be neither recognised nor swept up later.
    return QString::number(lernitID) + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".drawing");
}

QString LearningDrawingFiles::path(qint64 lernitID, const QString &name) const
{
    return QDir(m_directory).filePath(name.isEmpty() ? QString::number(lernitID) + QStringLiteral(".drawing") : name);
}

core::Result<std::optional<QByteArray>, QString> LearningDrawingFiles::read(qint64 lernitID, const QString &name) const
{
    const QString file = path(lernitID, name);
    if (!itemExists(file))
        return std::optional<QByteArray> {};
    core::Result<QByteArray, core::FileError> bytes = core::readWholeFile(file);
    if (!bytes)
        return core::fail(bytes.error().toString());
    if (bytes->isEmpty())
        return std::optional<QByteArray> {};
    return std::optional<QByteArray> {*bytes};
}

core::Result<void, QString> LearningDrawingFiles::write(
    qint64 lernitID, const std::optional<QByteArray> &drawing, const QString &name) const
{
    const QString file = path(lernitID, name);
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
    // Nothing to delete counts as success, so clearing a drawing twice is no error.
    if (!itemExists(file))
        return {};
    core::Result<void, core::FileError> removed = removeItem(file);
    if (!removed)
        return core::fail(removed.error().toString());
    return {};
}

void LearningDrawingFiles::removeIfPresent(qint64 lernitID, const QString &name) const
{
    const QString file = path(lernitID, name);
    // Links and folders are left alone. A failed removal is not reported.
    if (core::fileEntryAt(file) == core::FileEntry::RegularFile)
        QFile::remove(file);
}

void LearningDrawingFiles::removeUnnamed(const QSet<QString> &named) const
{
    const QStringList names = QDir(m_directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString file = QDir(m_directory).filePath(name);
        // Fixed names match the pattern as well, so `named` must hold "42.drawing" for a record
        // that still reads it, or that drawing is deleted here.
        if (!named.contains(name) && drawingNamePattern().match(name).hasMatch()
            && core::fileEntryAt(file) == core::FileEntry::RegularFile)
            QFile::remove(file);
    }
}

} // namespace learning
