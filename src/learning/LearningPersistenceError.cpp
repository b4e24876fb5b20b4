/*
 * Builds each persistence error through a named factory that fixes the case and fills only the
 * payload that case needs, then turns the stored case back into one sentence in message(). The two
 * integer slots are shared: a schema error keeps the found and supported versions there, a drawing
 * error its Lernit ID in the first. Slots a factory leaves out stay empty or zero, which equality
 * relies on because it compares them all.
 */
#include "LearningPersistenceError.h"

namespace learning {

LearningPersistenceError::LearningPersistenceError(Kind kind, QString message, qint64 first, qint64 second)
    : m_kind(kind), m_message(std::move(message)), m_first(first), m_second(second)
{ }

LearningPersistenceError LearningPersistenceError::corruptManifestQuarantined(const QString &fileName)
{
    return {Kind::CorruptManifestQuarantined, fileName};
}

LearningPersistenceError LearningPersistenceError::corruptManifestCouldNotBeQuarantined(const QString &message)
{
    return {Kind::CorruptManifestCouldNotBeQuarantined, message};
}

LearningPersistenceError LearningPersistenceError::unsupportedSchemaVersion(qint64 found, qint64 supported)
{
    // The order matters, since message() reads the first number as the found version: (3, 2) gives
    // "Study data uses schema 3, but this app supports up to schema 2."
    return {Kind::UnsupportedSchemaVersion, {}, found, supported};
}

LearningPersistenceError LearningPersistenceError::manifestReadFailed(const QString &message)
{
    return {Kind::ManifestReadFailed, message};
}

LearningPersistenceError LearningPersistenceError::drawingReadFailed(qint64 lernitID, const QString &message)
{
    // The ID shares its slot with foundVersion(), so check kind() before reading either accessor.
    return {Kind::DrawingReadFailed, message, lernitID};
}

LearningPersistenceError LearningPersistenceError::migrationFailed(const QString &message)
{
    return {Kind::MigrationFailed, message};
}

LearningPersistenceError LearningPersistenceError::writeFailed(const QString &message)
{
    return {Kind::WriteFailed, message};
}

LearningPersistenceError LearningPersistenceError::rollbackFailed(const QString &message)
{
    return {Kind::RollbackFailed, message};
}

LearningPersistenceError LearningPersistenceError::writesBlocked()
{
    return {Kind::WritesBlocked, {}};
}

QString LearningPersistenceError::message() const
{
    // Without a default label, a compiler that warns about unhandled enumerators can point here
    // when a case is added.
    switch (m_kind) {
    case Kind::CorruptManifestQuarantined:
        // The payload is a bare file name, so the full stop is added here; the cases that end in
        // an error text append it unchanged.
        return QStringLiteral("The damaged learning manifest was preserved as ") + m_message + QStringLiteral(".");
    case Kind::CorruptManifestCouldNotBeQuarantined:
        return QStringLiteral("The damaged learning manifest could not be preserved: ") + m_message;
    case Kind::UnsupportedSchemaVersion:
        return QStringLiteral("Study data uses schema ") + QString::number(m_first)
            + QStringLiteral(", but this app supports up to schema ") + QString::number(m_second) + QStringLiteral(".");
    case Kind::ManifestReadFailed:
        return QStringLiteral("The learning manifest could not be read: ") + m_message;
    case Kind::DrawingReadFailed:
        return QStringLiteral("The drawing for Lernit ") + QString::number(m_first)
            + QStringLiteral(" could not be read: ") + m_message;
    case Kind::MigrationFailed:
        return QStringLiteral("Study data could not be upgraded safely: ") + m_message;
    case Kind::WriteFailed:
        return QStringLiteral("Study data could not be saved: ") + m_message;
    case Kind::RollbackFailed:
        return QStringLiteral("Study data could not be restored after a failed save: ") + m_message;
    case Kind::WritesBlocked:
        return QStringLiteral("Study data is read-only until its persistence error is resolved.");
    }
    return {};
}

} // namespace learning
