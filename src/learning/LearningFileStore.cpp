/*
 * Judges what was read from a store's file and keeps the resulting error and blocked flag. Content
 * that is accepted goes on to the store; damaged content is moved aside, and a file that cannot be
 * read or has an unaccepted version blocks writing so that it is not overwritten. Stores ask
 * refusal before a change.
 */
#include "LearningFileStore.h"

#include "LearningFolder.h"

namespace learning {

LearningFileStore::LearningFileStore(const std::optional<QString> &baseDirectory, FileKind kind, LearningClock now,
    IdentifierMaker makeClientID, QObject *parent)
    : QObject(parent), m_kind(std::move(kind)),
      m_file(learningRootDirectory(baseDirectory), m_kind.fileName, m_kind.listKey),
      m_now(now ? std::move(now) : LearningClock(&systemNow)),
      m_makeClientID(makeClientID ? std::move(makeClientID) : IdentifierMaker(&randomIdentifier))
{ }

QString LearningFileStore::persistenceErrorText() const
{
    return m_persistenceError ? m_persistenceError->message() : QString();
}

std::optional<LearningFileStore::LoadedDocument> LearningFileStore::readAcceptedDocument()
{
    return acceptDocument(m_file.read());
}

std::optional<LearningFileStore::LoadedDocument> LearningFileStore::acceptDocument(
    LearningManifestFile::Reading reading)
{
    using Outcome = LearningManifestFile::Reading::Outcome;
    switch (reading.outcome) {
    case Outcome::Missing:
        // A missing file is a normal first start: no error is set and writes are not blocked.
        return std::nullopt;
    case Outcome::Unreadable:
        block(LearningPersistenceError::manifestReadFailed(reading.description));
        return std::nullopt;
    case Outcome::Damaged:
        quarantine(reading.description);
        return std::nullopt;
    case Outcome::Read:
        break;
    }
    if (!m_kind.acceptedVersions.contains(reading.version)) {
        // Any version this build cannot read, older ones included: the file stays untouched.
        block(LearningPersistenceError::unsupportedSchemaVersion(reading.version, m_kind.writtenVersion));
        return std::nullopt;
    }
    return LoadedDocument {reading.version, std::move(reading.document)};
}

void LearningFileStore::quarantine(const QString &reason)
{
    // After a successful move the path is free, so the error is published without blocking writes.
    // If the move fails, the damaged file is still in place and a write would replace it, hence
    // the block.
    core::Result<QString, QString> moved = m_file.moveAside(m_now());
    if (moved) {
        setPersistenceError(LearningPersistenceError::corruptManifestQuarantined(*moved));
        return;
    }
    block(LearningPersistenceError::corruptManifestCouldNotBeQuarantined(
        reason + QStringLiteral("; quarantine failed: ") + moved.error()));
}

std::optional<LearningPersistenceError> LearningFileStore::refusal() const
{
    if (!m_writesAreBlocked)
        return std::nullopt;
    // A blocked store fails each change with the error that caused the block; the general one
    // stands in when none is set.
    return m_persistenceError ? *m_persistenceError : LearningPersistenceError::writesBlocked();
}

void LearningFileStore::setPersistenceError(const OptionalLearningPersistenceError &error)
{
    if (m_persistenceError == error)
        return;
    m_persistenceError = error;
    Q_EMIT persistenceErrorChanged();
}

void LearningFileStore::block(const LearningPersistenceError &error)
{
    // The flag changes before the signal goes out, so a slot that asks writesAreBlocked sees the
    // new state. clearPersistenceState keeps the same order.
    m_writesAreBlocked = true;
    setPersistenceError(error);
}

void LearningFileStore::clearPersistenceState()
{
    m_writesAreBlocked = false;
    setPersistenceError(std::nullopt);
}

} // namespace learning
