#pragma once

// The persistence state that the learning, position and bookmark stores share: the published
// persistence error, the blocked flag, the clock and identifier maker, and the load steps that
// judge the store's file (missing, unreadable, damaged, unaccepted version, readable).
//
// Thread: GUI thread only. Signals: persistenceErrorChanged when the error really changes.

#include "LearningClock.h"
#include "LearningManifestFile.h"
#include "LearningPersistenceError.h"
#include "core/JsonRead.h"

#include <QList>
#include <QObject>

#include <optional>

namespace learning {

class LearningFileStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(learning::OptionalLearningPersistenceError persistenceError READ persistenceError NOTIFY
            persistenceErrorChanged)
    Q_PROPERTY(QString persistenceErrorText READ persistenceErrorText NOTIFY persistenceErrorChanged)

public:
    const OptionalLearningPersistenceError &persistenceError() const { return m_persistenceError; }
    // The error's sentence, empty when there is none.
    QString persistenceErrorText() const;
    // True while every change is refused (a newer or unreadable file, a failed upgrade...).
    bool writesAreBlocked() const { return m_writesAreBlocked; }

    const QString &rootDirectory() const { return m_file.rootDirectory(); }
    const QString &manifestPath() const { return m_file.path(); }

Q_SIGNALS:
    void persistenceErrorChanged();

protected:
    struct FileKind
    {
        QString fileName; // "positions.json"
        QString listKey; // "positions"
        QList<qint64> acceptedVersions;
        qint64 writtenVersion;
    };

    LearningFileStore(const std::optional<QString> &baseDirectory, FileKind kind, LearningClock now,
        IdentifierMaker makeClientID, QObject *parent);

    // Load steps up to the version check. Gives the file's document when its version is
    // accepted; otherwise the state is set (empty, quarantined or blocked) and nothing is given.
    struct LoadedDocument
    {
        qint64 version;
        QJsonObject document;
    };
    std::optional<LoadedDocument> readAcceptedDocument();
    // The same judgement of a reading made elsewhere (the learning store reads on its writer).
    std::optional<LoadedDocument> acceptDocument(LearningManifestFile::Reading reading);

    // The whole load of a store whose file holds one list of records: the accepted document's list
    // read with `fromJson`, or nothing when the file is missing, blocked or damaged (then moved aside).
    template <class T> struct LoadedList
    {
        qint64 version;
        QList<T> items;
    };
    template <class T> std::optional<LoadedList<T>> loadList(core::json::Read<T> (*fromJson)(const QJsonValue &))
    {
        std::optional<LoadedDocument> loaded = readAcceptedDocument();
        if (!loaded)
            return std::nullopt;
        core::json::Read<QJsonArray> list = core::json::requiredArray(loaded->document, file().listKey());
        if (!list) {
            quarantine(list.error().toString());
            return std::nullopt;
        }
        core::json::Read<QList<T>> items = core::json::readArray<T>(*list, fromJson);
        if (!items) {
            quarantine(items.error().within(file().listKey()).toString());
            return std::nullopt;
        }
        return LoadedList<T> {loaded->version, std::move(items).value()};
    }
    // Moves the damaged file aside and records the outcome.
    void quarantine(const QString &reason);

    // The error a change must fail with while writes are blocked; none when changes may go on.
    std::optional<LearningPersistenceError> refusal() const;

    void setPersistenceError(const OptionalLearningPersistenceError &error);
    void block(const LearningPersistenceError &error);
    // Back to the fresh state: no error, writes allowed.
    void clearPersistenceState();

    QDateTime now() const { return m_now(); }
    QUuid makeClientID() const { return m_makeClientID(); }
    const LearningManifestFile &file() const { return m_file; }
    qint64 writtenVersion() const { return m_kind.writtenVersion; }
    const QList<qint64> &acceptedVersions() const { return m_kind.acceptedVersions; }

private:
    FileKind m_kind;
    LearningManifestFile m_file;
    LearningClock m_now;
    IdentifierMaker m_makeClientID;
    OptionalLearningPersistenceError m_persistenceError;
    bool m_writesAreBlocked = false;
};

} // namespace learning
