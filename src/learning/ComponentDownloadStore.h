#pragma once

// ComponentDownloadStore: component files downloaded for offline study, in "Files" of its folder
// ("VarnelOffline/Components" in the application's data folder unless another is given), with
// their list in downloads.json (most recent first).
//
// Thread: GUI thread. Construction reads the list and drops records whose file has gone (then
// rewrites the list). A list that is present but cannot be read or decoded is moved aside as
// "downloads.corrupt-<ms>.json" and nothing is dropped in that launch.
// download(): first takes the learner's token from the token source the app handed over (none
// handed over: downloads carry no token); when there is none it returns the account's sentence
// and starts nothing. Then it refuses at once (no download address, not https with a host, a
// streaming playlist); returns at once when the same "<lernitID>-<componentID>" is running or
// recorded; otherwise streams the body to a temporary file in "Files" (a 401 to the token renews
// it once through the source and fetches again), renames it into place, records it and writes the
// list. Every failure after the start is kept in failures() under the key and returned. A line
// slower than about 1 KiB/s for a minute fails like one that goes quiet; when the server named its
// version of the file, the bytes that did arrive are kept (until the next start) and the next
// download of the key asks for the rest only.
// progressChanged(key) reports the bytes received for a progress bar.
// Nothing here cancels a running download except destroying the store. The token source is not
// owned; it must outlive the store (the store cancels its downloads when it goes).
// documentFetch(): the study document fetch over the same session, token source and token rule.
// Signals: recordsChanged, downloadingIDsChanged, failuresChanged, progressChanged.

#include "ComponentDownloadError.h"
#include "ComponentFileTransfer.h"
#include "DocumentFetch.h"
#include "DownloadTokenRule.h"
#include "DownloadedComponentRecord.h"
#include "LearningClock.h"
#include "OfflineListFile.h"
#include "catalogue/LernitComponent.h"
#include "core/CancelToken.h"
#include "core/FileError.h"
#include "core/Result.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

namespace core {
class HttpClient;
}
namespace account {
class AccessTokenSource;
}

namespace learning {

struct DownloadProgress
{
    qint64 received = 0;
    qint64 expected = -1; // -1: the server declared no length

    // 0…1, or none while the total is unknown.
    std::optional<double> fraction() const;
    bool operator==(const DownloadProgress &) const = default;
};

class ComponentDownloadStore : public QObject
{
    Q_OBJECT
public:
    struct Environment
    {
        LearningClock clock = systemNow;
        TokenRule mayCarryToken; // none: the platform-host rule
        std::chrono::milliseconds timeout = std::chrono::seconds(120);
        // A line slower than this over lowSpeedTime fails the download (its bytes kept for a retry).
        qint64 minimumBytesPerSecond = 1024;
        std::chrono::milliseconds lowSpeedTime = std::chrono::seconds(60);
    };

    // `session` fetches files (not owned). rootDirectory none: the default folder.
    explicit ComponentDownloadStore(core::HttpClient *session,
        const std::optional<QString> &rootDirectory = std::nullopt, QObject *parent = nullptr);
    ComponentDownloadStore(core::HttpClient *session, const std::optional<QString> &rootDirectory,
        Environment environment, QObject *parent = nullptr);
    ~ComponentDownloadStore() override;

    core::HttpClient *session() const { return m_session; }
    // Where downloads and document fetches take the learner's token; set once by the app before
    // the first download.
    void setAccessTokenSource(account::AccessTokenSource *tokens) { m_tokens = tokens; }
    DocumentFetch documentFetch() const;
    const QString &rootDirectory() const { return m_rootDirectory; }
    QString filesDirectory() const { return m_rootDirectory + QStringLiteral("/Files"); }
    QString manifestPath() const { return m_list.path(); }

    const QList<DownloadedComponentRecord> &records() const { return m_records; }
    const QSet<QString> &downloadingIDs() const { return m_downloadingIDs; }
    const QHash<QString, QString> &failures() const { return m_failures; }
    std::optional<DownloadProgress> progress(const QString &key) const;
    const std::optional<QString> &quarantinedList() const { return m_quarantinedList; }

    // Downloads the component's file and records it. A refusal or failure is returned (and,
    // after the start, kept in failures()).
    QCoro::Task<core::Result<void, ComponentDownloadError>> download(
        catalogue::LernitComponent component, qint64 lernitID, QString lernitTitle);

    std::optional<DownloadedComponentRecord> record(qint64 lernitID, qint64 componentID) const;
    // The file of a record when it exists.
    std::optional<QString> localPath(const DownloadedComponentRecord &record) const;
    std::optional<QUrl> localURL(const DownloadedComponentRecord &record) const;

    // Forgets one download; its file goes when no other record uses it. Order: drop the record,
    // write the list (a failed write restores the list and returns that error), clear the
    // download's failure, then delete the file. A file that cannot be deleted (no file is fine)
    // returns that file's error with the record already gone from the list and the list written.
    // The start keeps unrecorded files, so the leftover stays in "Files": the storage report
    // counts it and removeAll deletes it.
    core::Result<void, core::FileError> remove(const DownloadedComponentRecord &record);
    // Deletes the whole folder and empties the lists; running downloads go on.
    core::Result<void, core::FileError> removeAll();

Q_SIGNALS:
    void recordsChanged();
    void downloadingIDsChanged();
    void failuresChanged();
    void progressChanged(const QString &key);

private:
    static QCoro::Task<core::Result<void, ComponentDownloadError>> run(QPointer<ComponentDownloadStore> self,
        core::HttpClient *session, account::AccessTokenSource *tokens, catalogue::LernitComponent component,
        qint64 lernitID, QString lernitTitle);
    core::Result<void, ComponentDownloadError> finish(const QString &key, const catalogue::LernitComponent &component,
        qint64 lernitID, const QString &lernitTitle, const QString &temporaryPath, const QString &name, qint64 size);
    ComponentDownloadError fail(const QString &key, const ComponentDownloadError &error);
    void reportProgress(const QString &key, qint64 received, qint64 expected);
    void load();
    void pruneMissingFiles();
    void removeStrayPartials() const;
    core::Result<void, core::FileError> saveManifest();
    void setDownloading(const QString &key, bool downloading);
    void setFailure(const QString &key, std::optional<QString> message);

    core::HttpClient *m_session;
    account::AccessTokenSource *m_tokens = nullptr;
    Environment m_environment;
    QString m_rootDirectory;
    OfflineListFile m_list;
    QList<DownloadedComponentRecord> m_records;
    QSet<QString> m_downloadingIDs;
    QHash<QString, QString> m_failures;
    QHash<QString, DownloadProgress> m_progress;
    QHash<QString, std::shared_ptr<PartialComponentFile>> m_partials; // kept bytes by key
    core::CancelToken m_lifetime; // cancelled when the store goes
    bool m_listNeedsMovingAside = false;
    std::optional<QString> m_quarantinedList;
};

} // namespace learning
