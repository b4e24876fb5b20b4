/*
 * Reads and writes one list file and tells a missing file from a damaged one, so its store knows
 * when a file must be moved aside before a write. The checks in read() go from cheap to costly:
 * presence, kind, size, then content.
 */
#include "OfflineListFile.h"

#include "core/AtomicFile.h"
#include "core/JsonRead.h"
#include "core/JsonWrite.h"

#include <QFileInfo>

namespace learning {

OfflineListFile::OfflineListFile(const QString &rootDirectory, const QString &fileName)
    : m_file(rootDirectory, fileName, QString())
{ }

OfflineListFile::Reading OfflineListFile::read() const
{
    using Outcome = Reading::Outcome;
    // The default outcome is Missing, so a first start does not count as damage.
    if (!itemExists(path()))
        return {};
    const QFileInfo info(path());
    if (!info.isFile() || info.isSymLink())
        return {Outcome::Damaged, QStringLiteral("Not a regular file.")};
    // Checked before any byte is loaded; a file of exactly 67,108,864 bytes is still read.
    if (info.size() > offlineListSizeCap)
        return {Outcome::Damaged, QStringLiteral("The file is too large.")};
    core::Result<QByteArray, core::FileError> bytes = core::readWholeFile(path());
    if (!bytes)
        return {Outcome::Damaged, bytes.error().toString()};
    core::json::Read<QJsonValue> document = core::json::parse(*bytes);
    if (!document)
        return {Outcome::Damaged, document.error().toString()};
    if (!document->isArray())
        return {Outcome::Damaged, QStringLiteral("The list is not a JSON array.")};
    return {Outcome::Read, {}, document->toArray()};
}

core::Result<void, QString> OfflineListFile::write(const QJsonArray &list) const
{
    // Serialised in full first, so an encoding error leaves the existing file untouched.
    core::Result<QByteArray, core::json::EncodeError> bytes = core::json::serialize(list);
    if (!bytes)
        return core::fail(bytes.error().description);
    core::Result<void, core::FileError> written = core::writeFileAtomically(path(), *bytes);
    if (!written)
        return core::fail(written.error().toString());
    return {};
}

} // namespace learning
