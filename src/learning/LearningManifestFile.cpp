#include "LearningManifestFile.h"

#include "core/AtomicFile.h"
#include "core/JsonRead.h"
#include "core/JsonWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace learning {

namespace {

const QString schemaVersionKey = QStringLiteral("schemaVersion");

} // namespace

bool itemExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

core::Result<void, core::FileError> removeItem(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        if (!QDir(path).removeRecursively())
            return core::fail(core::FileError {path, QStringLiteral("The folder could not be removed.")});
        return {};
    }
    QFile file(path);
    if (!file.remove())
        return core::fail(core::FileError {path, file.errorString()});
    return {};
}

core::Result<void, core::FileError> removeFileIfPresent(const QString &path)
{
    QFile file(path);
    if (file.remove() || !itemExists(path))
        return {};
    return core::fail(core::FileError {path, file.errorString()});
}

LearningManifestFile::LearningManifestFile(QString rootDirectory, QString fileName, QString listKey)
    : m_rootDirectory(std::move(rootDirectory)), m_fileName(std::move(fileName)),
      m_path(QDir(m_rootDirectory).filePath(m_fileName)), m_listKey(std::move(listKey))
{ }

LearningManifestFile::Reading LearningManifestFile::read() const
{
    using Outcome = Reading::Outcome;
    if (!itemExists(m_path))
        return {};
    core::Result<QByteArray, core::FileError> bytes = core::readWholeFile(m_path);
    // A link, a FIFO, a folder or a file too large to be ours is damage, never followed or waited
    // on: moved aside with whatever it holds, it no longer stands in the way of every later write.
    if (!bytes) {
        const bool damaged = bytes.error().isDamage() || core::fileEntryAt(m_path) == core::FileEntry::Directory;
        return {damaged ? Outcome::Damaged : Outcome::Unreadable, bytes.error().toString()};
    }
    core::json::Read<QJsonObject> document = core::json::parseObject(*bytes);
    if (!document)
        return {Outcome::Damaged, document.error().toString()};
    // The header alone first: a newer file must be recognised as such even when its list has a
    // shape this version cannot read.
    core::json::Read<qint64> version = core::json::requiredInteger(*document, schemaVersionKey);
    if (!version)
        return {Outcome::Damaged, version.error().toString()};
    return {Outcome::Read, {}, *version, *document};
}

core::Result<QString, QString> LearningManifestFile::moveAside(const QDateTime &now) const
{
    const QFileInfo info(m_path);
    const QDir folder = info.dir();
    const QString base
        = info.completeBaseName() + QStringLiteral(".corrupt-") + QString::number(now.toMSecsSinceEpoch());
    // QFile::rename refuses an existing target, so a copy moved aside earlier is never replaced,
    // even when another one appears between the check and the move.
    constexpr int attempts = 1000;
    QString lastError;
    for (int counter = 0; counter < attempts; ++counter) {
        const QString name = counter == 0 ? QString(base + QStringLiteral(".json"))
                                          : QString(base + u'-' + QString::number(counter) + QStringLiteral(".json"));
        const QString candidate = folder.filePath(name);
        if (itemExists(candidate))
            continue;
        QFile file(m_path);
        if (file.rename(candidate))
            return name;
        if (!itemExists(candidate))
            return core::fail(file.errorString());
        lastError = file.errorString();
    }
    return core::fail(lastError.isEmpty() ? QStringLiteral("No free name was found.") : lastError);
}

core::Result<void, QString> LearningManifestFile::write(qint64 version, const QJsonArray &list) const
{
    QJsonObject envelope;
    envelope.insert(m_listKey, list);
    envelope.insert(schemaVersionKey, QJsonValue(version));
    core::Result<QByteArray, core::json::EncodeError> bytes = core::json::serialize(envelope);
    if (!bytes)
        return core::fail(bytes.error().description);
    core::Result<void, core::FileError> written = core::writeFileAtomically(m_path, *bytes);
    if (!written)
        return core::fail(written.error().toString());
    return {};
}

core::Result<void, core::FileError> LearningManifestFile::remove() const
{
    if (!itemExists(m_path))
        return {};
    return removeItem(m_path);
}

} // namespace learning
