#pragma once

// The one error of the learning, position and bookmark files. Each case carries what its
// sentence needs; message() gives the sentence shown to the learner. A value type; equal when the
// case and every payload are equal.

#include <QMetaType>
#include <QString>

#include <optional>

namespace learning {

class LearningPersistenceError
{
public:
    enum class Kind {
        CorruptManifestQuarantined,
        CorruptManifestCouldNotBeQuarantined,
        UnsupportedSchemaVersion,
        ManifestReadFailed,
        DrawingReadFailed,
        MigrationFailed,
        WriteFailed,
        RollbackFailed,
        WritesBlocked,
    };

    LearningPersistenceError() = default; // writesBlocked; needed by the meta-type system

    static LearningPersistenceError corruptManifestQuarantined(const QString &fileName);
    static LearningPersistenceError corruptManifestCouldNotBeQuarantined(const QString &message);
    static LearningPersistenceError unsupportedSchemaVersion(qint64 found, qint64 supported);
    static LearningPersistenceError manifestReadFailed(const QString &message);
    static LearningPersistenceError drawingReadFailed(qint64 lernitID, const QString &message);
    static LearningPersistenceError migrationFailed(const QString &message);
    static LearningPersistenceError writeFailed(const QString &message);
    static LearningPersistenceError rollbackFailed(const QString &message);
    static LearningPersistenceError writesBlocked();

    Kind kind() const { return m_kind; }
    // The file name or message of the cases that carry one; empty otherwise.
    const QString &detail() const { return m_message; }
    qint64 foundVersion() const { return m_first; }
    qint64 supportedVersion() const { return m_second; }
    qint64 lernitID() const { return m_first; }

    QString message() const;

    bool operator==(const LearningPersistenceError &) const = default;

private:
    LearningPersistenceError(Kind kind, QString message, qint64 first = 0, qint64 second = 0);

    Kind m_kind = Kind::WritesBlocked;
    QString m_message;
    qint64 m_first = 0;
    qint64 m_second = 0;
};

using OptionalLearningPersistenceError = std::optional<LearningPersistenceError>;

} // namespace learning

Q_DECLARE_METATYPE(learning::OptionalLearningPersistenceError)
