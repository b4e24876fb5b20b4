#pragma once

// OfflineLibrary: the Lernit details the learner saved for offline study (library.json in the
// folder "VarnelOffline" of the application's data folder) and one cover file per saved Lernit
// ("<id>-cover", the image bytes exactly as received).
//
// Thread: GUI thread. Construction reads the list and tidies stray cover and staging files; it
// writes nothing. A list that is present but cannot be read or decoded is moved aside as
// "library.corrupt-<ms>.json" and the tidy-up is skipped for that launch, so the saved covers stay.
// Mutations (save, refresh, remove, removeAll) change the list, write it, then publish; a failed
// write leaves the list as it was and gives the file error. A cover remove cannot delete is
// reported too (see remove).
// Covers: fetched without a token from the Lernit's https image URL (a body-size cap applies),
// checked to decode as an image and written to a staging file off the GUI thread, then moved into
// place on the GUI thread. Each attempt carries a generation; a late end of a superseded, removed
// or cleared attempt changes nothing. Cover failures are never errors; they show in
// failedCoverIDs. Cover jobs are cancelled by a newer attempt, remove, removeAll and destruction.
// Signals: recordsChanged, downloadingIDsChanged, coverIDsChanged, failedCoverIDsChanged, each
// only on a real change.

#include "LearningClock.h"
#include "OfflineListFile.h"
#include "catalogue/Lernit.h"
#include "core/CancelToken.h"
#include "core/FileError.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace core {
class HttpClient;
}

namespace learning {

struct OfflineRecord
{
    catalogue::Lernit lernit;
    QDateTime savedAt;

    bool operator==(const OfflineRecord &) const = default;
};

class OfflineLibrary : public QObject
{
    Q_OBJECT
public:
    // `session` fetches covers (not owned; may be null: covers then fail). baseDirectory none:
    // the application's data folder. `clock` stamps savedAt and names a damaged list moved aside.
    explicit OfflineLibrary(core::HttpClient *session, const std::optional<QString> &baseDirectory = std::nullopt,
        QObject *parent = nullptr);
    OfflineLibrary(core::HttpClient *session, const std::optional<QString> &baseDirectory, LearningClock clock,
        QObject *parent = nullptr);
    ~OfflineLibrary() override;

    core::HttpClient *session() const { return m_session; }
    const QString &rootDirectory() const { return m_rootDirectory; }
    QString manifestPath() const { return m_list.path(); }
    // Most recently saved first.
    const QList<OfflineRecord> &records() const { return m_records; }
    // Lernits whose cover download is running.
    const QSet<qint64> &downloadingIDs() const { return m_downloadingIDs; }
    // Saved Lernits whose cover file is on the device.
    const QSet<qint64> &coverIDs() const { return m_coverIDs; }
    // Saved Lernits with an image URL whose cover is not on the device after the last attempt.
    const QSet<qint64> &failedCoverIDs() const { return m_failedCoverIDs; }
    // The name a damaged list was moved aside under at start, if any.
    const std::optional<QString> &quarantinedList() const { return m_quarantinedList; }

    bool isSaved(qint64 lernitID) const;
    std::optional<OfflineRecord> record(qint64 lernitID) const;
    // rootDirectory + "/<id>-cover"; does not check that the file exists.
    QUrl coverURL(qint64 lernitID) const;

    // Saves the details (nothing when already saved) and starts the cover download.
    core::Result<void, core::FileError> save(const catalogue::Lernit &lernit);
    // Replaces the saved copy (keeping savedAt); nothing when not saved or equal.
    core::Result<void, core::FileError> refresh(const catalogue::Lernit &lernit);
    // Deletes one saved Lernit and its cover; writes the list even when it was not saved. Order:
    // drop the record, write the list (a failed write restores the list and returns that error),
    // forget the cover state, then delete the cover file. A cover that cannot be deleted (no cover
    // is fine) returns that file's error with the record already gone from the list and the list
    // written; the leftover cover belongs to no record, so the start's sweep deletes it.
    core::Result<void, core::FileError> remove(qint64 lernitID);
    // Starts the cover download of a saved Lernit when no cover is present or running.
    void downloadCoverIfNeeded(qint64 lernitID);
    // Deletes the whole folder (the downloaded component files included) and empties the store.
    core::Result<void, core::FileError> removeAll();

    // Largest cover body accepted.
    static constexpr qint64 maxCoverBytes = 20 * 1024 * 1024;

Q_SIGNALS:
    void recordsChanged();
    void downloadingIDsChanged();
    void coverIDsChanged();
    void failedCoverIDsChanged();

private:
    struct CoverAttempt
    {
        QUuid generation;
        core::CancelToken cancel;
    };

    void load();
    void sweepStrayFiles();
    core::Result<void, core::FileError> saveManifest();
    void startCoverDownload(const QUrl &imageURL, qint64 lernitID);
    static QCoro::Task<> downloadCover(
        QPointer<OfflineLibrary> self, core::HttpClient *session, QUrl imageURL, qint64 lernitID, CoverAttempt attempt);
    bool placeCover(qint64 lernitID, const QUuid &generation, const QString &stagingPath);
    void finishCoverDownload(qint64 lernitID, const QUuid &generation, bool succeeded);
    QString stagingPath(qint64 lernitID, const QUuid &generation) const;
    void setRecords(QList<OfflineRecord> records);
    void setDownloading(qint64 lernitID, bool downloading);
    void setCover(qint64 lernitID, bool present);
    void setFailed(qint64 lernitID, bool failed);

    core::HttpClient *m_session;
    LearningClock m_clock;
    QString m_rootDirectory;
    OfflineListFile m_list;
    QList<OfflineRecord> m_records;
    QSet<qint64> m_downloadingIDs;
    QSet<qint64> m_coverIDs;
    QSet<qint64> m_failedCoverIDs;
    QHash<qint64, CoverAttempt> m_coverAttempts;
    // A damaged list still at its place (moving it aside failed): moved before the first write.
    bool m_listNeedsMovingAside = false;
    std::optional<QString> m_quarantinedList;
};

} // namespace learning
