/*
 * Keeps downloaded component files and a saved list of their records. download() starts run(),
 * which gets a token, checks the URL, marks the key as downloading and fetches into a temporary
 * file; finish() then moves that file into place, adds the record and saves the list. Once a key
 * is marked, failures go through fail() as long as the store exists. Progress, failures and the
 * downloading set share one key per Lernit and component. The saved list is read during
 * construction, before any download can start.
 */
#include "ComponentDownloadStore.h"

#include "ComponentFileName.h"
#include "ComponentFileTransfer.h"
#include "LearningFolder.h"
#include "SecureFetchUrl.h"
#include "account/AccessTokenSource.h"
#include "account/BearerTokenRule.h"
#include "catalogue/PathExtension.h"
#include "core/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

namespace learning {

namespace download_store_detail {

QJsonArray writeDownloads(const QList<DownloadedComponentRecord> &records)
{
    QJsonArray list;
    for (const DownloadedComponentRecord &record : records)
        list.append(record.toJson());
    return list;
}

// A regular file (not a link, not a folder) at the path.
bool isRegularFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

} // namespace download_store_detail

using namespace download_store_detail;

std::optional<double> DownloadProgress::fraction() const
{
    // An unknown size is passed as -1 and has no fraction. Otherwise the clamp limits the result:
    // 50 of 200 gives 0.25, and 300 of 200 gives 1.0.
    if (expected <= 0)
        return std::nullopt;
    return std::clamp(double(received) / double(expected), 0.0, 1.0);
}

ComponentDownloadStore::ComponentDownloadStore(
    core::HttpClient *session, const std::optional<QString> &rootDirectory, QObject *parent)
    : ComponentDownloadStore(session, rootDirectory, Environment(), parent)
{ }

ComponentDownloadStore::ComponentDownloadStore(
    core::HttpClient *session, const std::optional<QString> &rootDirectory, Environment environment, QObject *parent)
    : QObject(parent), m_session(session), m_environment(std::move(environment)),
      m_rootDirectory(
          rootDirectory.value_or(defaultLearningBaseDirectory() + QStringLiteral("/VarnelOffline/Components"))),
      m_list(m_rootDirectory, QStringLiteral("downloads.json"))
{
    // Filled in before any use, because run() and documentFetch() both pass this rule on without
    // checking that it is set.
    if (!m_environment.mayCarryToken)
        m_environment.mayCarryToken = [](const QUrl &url) { return account::shouldSendBearerToken(url); };
    load();
}

ComponentDownloadStore::~ComponentDownloadStore()
{
    // Each fetch in run() was given m_lifetime, so this cancels the transfers still under way when
    // the store goes.
    m_lifetime.cancel();
}

void ComponentDownloadStore::load()
{
    // Has to run before any download starts, as it deletes every matching partial file without
    // asking whether one is in use.
    removeStrayPartials();
    // The temporary files of list writes that a kill interrupted (only our own temporary names).
    core::sweepTemporaryFiles(m_rootDirectory);
    core::sweepTemporaryFiles(filesDirectory());
    const OfflineListFile::Reading reading = m_list.read();
    bool damaged = reading.outcome == OfflineListFile::Reading::Outcome::Damaged;
    if (reading.outcome == OfflineListFile::Reading::Outcome::Read) {
        core::json::Read<QList<DownloadedComponentRecord>> records
            = core::json::readArray<DownloadedComponentRecord>(reading.list, &DownloadedComponentRecord::fromJson);
        if (records)
            m_records = std::move(*records);
        else
            damaged = true;
    }
    // Reached both when the file itself is damaged and when its records do not decode; in either
    // case m_records stays empty.
    if (damaged) {
        // The learner's list stays on disk; nothing is pruned in this launch.
        core::Result<QString, QString> moved = m_list.moveAside(m_environment.clock());
        // If the list cannot be moved now, the flag makes saveManifest() try again before it
        // writes over that file.
        if (moved)
            m_quarantinedList = *moved;
        else
            m_listNeedsMovingAside = true;
        return;
    }
    pruneMissingFiles();
}

void ComponentDownloadStore::removeStrayPartials() const
{
    // Our own temporary files of downloads that never finished (the app ended meanwhile).
    const QFileInfoList partials
        = QDir(filesDirectory()).entryInfoList({QStringLiteral(".*.partial")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &partial : partials)
        QFile::remove(partial.filePath());
}

// Drops records for which localPath() finds no regular file, so a link or a name that is not plain
// counts as missing too. Emits no recordsChanged: load() calls it during construction, when nobody
// can be connected yet.
void ComponentDownloadStore::pruneMissingFiles()
{
    QList<DownloadedComponentRecord> kept;
    for (const DownloadedComponentRecord &record : std::as_const(m_records)) {
        if (localPath(record))
            kept.append(record);
    }
    // The kept records are a subset in the same order, so equal sizes mean that nothing was
    // dropped and no write is needed.
    if (kept.size() == m_records.size())
        return;
    m_records = kept;
    core::discardResult(saveManifest(), "a list that could not be saved is pruned again at the next start");
}

core::Result<void, core::FileError> ComponentDownloadStore::saveManifest()
{
    CORE_TRY(core::ensurePrivateDirectory(m_rootDirectory));
    // A damaged list still lies at the path. It must be moved before the write below replaces it;
    // if that fails again, nothing is written and the flag stays set for the next attempt.
    if (m_listNeedsMovingAside) {
        core::Result<QString, QString> moved = m_list.moveAside(m_environment.clock());
        if (!moved)
            return core::fail(core::FileError {m_list.path(), moved.error()});
        m_quarantinedList = *moved;
        m_listNeedsMovingAside = false;
    }
    core::Result<void, QString> written = m_list.write(writeDownloads(m_records));
    if (!written)
        return core::fail(core::FileError {m_list.path(), written.error()});
    return {};
}

std::optional<DownloadProgress> ComponentDownloadStore::progress(const QString &key) const
{
    const auto found = m_progress.constFind(key);
    return found == m_progress.constEnd() ? std::nullopt : std::optional<DownloadProgress>(*found);
}

std::optional<DownloadedComponentRecord> ComponentDownloadStore::record(qint64 lernitID, qint64 componentID) const
{
    for (const DownloadedComponentRecord &record : m_records) {
        if (record.lernitID == lernitID && record.component.id == componentID)
            return record;
    }
    return std::nullopt;
}

std::optional<QString> ComponentDownloadStore::localPath(const DownloadedComponentRecord &record) const
{
    // The name comes from the saved list, so it is checked before it is joined to the folder path.
    if (!isPlainFileName(record.localFilename))
        return std::nullopt;
    const QString path = filesDirectory() + QLatin1Char('/') + record.localFilename;
    return isRegularFile(path) ? std::optional<QString>(path) : std::nullopt;
}

std::optional<QUrl> ComponentDownloadStore::localURL(const DownloadedComponentRecord &record) const
{
    const std::optional<QString> path = localPath(record);
    return path ? std::optional<QUrl>(QUrl::fromLocalFile(*path)) : std::nullopt;
}

DocumentFetch ComponentDownloadStore::documentFetch() const
{
    return DocumentFetch(m_session, m_tokens, m_environment.mayCarryToken);
}

QCoro::Task<core::Result<void, ComponentDownloadError>> ComponentDownloadStore::download(
    catalogue::LernitComponent component, qint64 lernitID, QString lernitTitle)
{
    // Everything run() needs is passed as an argument, with the store only as a QPointer, because
    // the store may be destroyed while the coroutine is suspended.
    return run(QPointer<ComponentDownloadStore>(this), m_session, m_tokens, std::move(component), lernitID,
        std::move(lernitTitle));
}

// self must be tested again after each co_await before it is used. Refusals up to the URL checks
// are returned directly, without fail(), so they leave the failures, the progress and the
// downloading set untouched.
QCoro::Task<core::Result<void, ComponentDownloadError>> ComponentDownloadStore::run(
    QPointer<ComponentDownloadStore> self, core::HttpClient *session, account::AccessTokenSource *tokens,
    catalogue::LernitComponent component, qint64 lernitID, QString lernitTitle)
{
    QString accessToken;
    if (tokens) {
        // A signed-out learner downloads nothing: the sentence says why, and no failure is kept.
        const core::Result<QString, account::AccountError> token = co_await tokens->token();
        if (!token)
            co_return core::fail(ComponentDownloadError::account(token.error().message()));
        accessToken = token.value();
        if (!self)
            co_return core::fail(ComponentDownloadError::transport(QStringLiteral("The request was cancelled.")));
    }
    using Kind = ComponentDownloadError::Kind;
    if (!component.downloadURL)
        co_return core::fail(ComponentDownloadError::of(Kind::NoDownloadURL));
    const QUrl url = *component.downloadURL;
    if (!isSecureFetchURL(url))
        co_return core::fail(ComponentDownloadError::of(Kind::UnsupportedURL));
    // A playlist only lists the pieces of a stream, so saving it would not save the video. The
    // extension is compared in lower case, so "clip.M3U8" is refused too.
    if (catalogue::lowerCasePathExtension(url) == QLatin1String("m3u8"))
        co_return core::fail(ComponentDownloadError::of(Kind::HlsRequiresAssetDownload));
    const QString key = DownloadedComponentRecord::key(lernitID, component.id);
    // A download already running or already recorded counts as success and changes nothing. No
    // co_await lies between this check and setDownloading(), so a second call for the same key
    // cannot slip in while this one is suspended.
    if (self->m_downloadingIDs.contains(key) || self->record(lernitID, component.id))
        co_return {};
    self->setDownloading(key, true);
    self->setFailure(key, std::nullopt);
    // Zero bytes of an unknown total; a received count of 0 is announced in every case.
    self->reportProgress(key, 0, -1);

    ComponentTransferSettings settings;
    settings.mayCarryToken = self->m_environment.mayCarryToken;
    settings.timeout = self->m_environment.timeout;
    settings.minimumBytesPerSecond = self->m_environment.minimumBytesPerSecond;
    settings.lowSpeedTime = self->m_environment.lowSpeedTime;
    // An entry left by an earlier attempt for this key is used again, so the fetch receives the
    // partial file state that attempt kept.
    std::shared_ptr<PartialComponentFile> &kept = self->m_partials[key];
    if (!kept)
        kept = std::make_shared<PartialComponentFile>();
    // Copied because the reference into m_partials may not survive the await: removeAll() or
    // another download can change the container meanwhile.
    const std::shared_ptr<PartialComponentFile> partial = kept;
    const TransferProgress progress = [self, key](qint64 received, qint64 expected) {
        if (self)
            self->reportProgress(key, received, expected);
    };
    core::Result<FetchedComponentFile, ComponentDownloadError> fetched = co_await fetchComponentFile(
        session, url, accessToken, tokens, settings, self->filesDirectory(), self->m_lifetime, progress, partial);
    // An empty path means there is no partial file left to keep. The comparison removes the entry
    // only if it is still the object this download used.
    if (self && partial->path.isEmpty() && self->m_partials.value(key) == partial)
        self->m_partials.remove(key);
    // With the store gone nobody will take over the fetched file, so it is deleted here.
    if (!self) {
        if (fetched)
            QFile::remove(fetched->temporaryPath);
        co_return core::fail(ComponentDownloadError::transport(QStringLiteral("The request was cancelled.")));
    }
    if (!fetched)
        co_return core::fail(self->fail(key, fetched.error()));
    const QString name = makeLocalFilename(component, fetched->response, url);
    co_return self->finish(key, component, lernitID, lernitTitle, fetched->temporaryPath, name, fetched->size);
}

// Moves the file first and lists it afterwards, so a record is added only once its file is in
// place. If the folder or the move fails, the temporary file is deleted and the records stay as
// they were.
core::Result<void, ComponentDownloadError> ComponentDownloadStore::finish(const QString &key,
    const catalogue::LernitComponent &component, qint64 lernitID, const QString &lernitTitle,
    const QString &temporaryPath, const QString &name, qint64 size)
{
    if (core::Result<void, core::FileError> made = core::ensurePrivateDirectory(filesDirectory()); !made) {
        QFile::remove(temporaryPath);
        return core::fail(fail(key, ComponentDownloadError::file(made.error().toString())));
    }
    const QString destination = filesDirectory() + QLatin1Char('/') + name;
    // QFile::rename() does not overwrite, so an older file of that name has to go first. The
    // result is ignored because usually there is none, and one that could not be removed makes the
    // rename fail.
    QFile::remove(destination);
    QFile temporary(temporaryPath);
    if (!temporary.rename(destination)) {
        const QString reason = destination + QStringLiteral(": ") + temporary.errorString();
        QFile::remove(temporaryPath);
        return core::fail(fail(key, ComponentDownloadError::file(reason)));
    }
    // Cut to whole seconds in UTC: 10:15:30.900 is recorded as 10:15:30.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(m_environment.clock().toSecsSinceEpoch(), Qt::UTC);
    // Any older record with the same key is replaced, and the new one goes to the front of the
    // list.
    m_records.removeIf([&key](const DownloadedComponentRecord &record) { return record.id() == key; });
    m_records.prepend(DownloadedComponentRecord {lernitID, lernitTitle, component, name, size, now});
    Q_EMIT recordsChanged();
    // A failed write keeps the record in memory and the file in place; the next write records it.
    if (core::Result<void, core::FileError> saved = saveManifest(); !saved)
        return core::fail(fail(key, ComponentDownloadError::file(saved.error().toString())));
    m_progress.remove(key);
    setDownloading(key, false);
    return {};
}

// Ends a download with an error and returns that error, so callers can record and return it in one
// expression. The message is stored first, so a slot on downloadingIDsChanged already finds it.
ComponentDownloadError ComponentDownloadStore::fail(const QString &key, const ComponentDownloadError &error)
{
    setFailure(key, error.message());
    m_progress.remove(key);
    setDownloading(key, false);
    return error;
}

void ComponentDownloadStore::reportProgress(const QString &key, qint64 received, qint64 expected)
{
    DownloadProgress &entry = m_progress[key];
    const DownloadProgress next {received, expected};
    // A progress bar needs no more than a step of a few hundred kilobytes or the first byte.
    constexpr qint64 step = 256 * 1024;
    // With steps of 262144 bytes, going from 300000 to 500000 stays in step 1 and is silent, while
    // reaching 524288 enters step 2 and is announced. A changed total, the first report and the
    // last byte are announced regardless of the step.
    const bool worthTelling = entry.expected != next.expected || received == 0 || received == expected
        || received / step != entry.received / step;
    // Stored even when no signal follows, so progress() returns the latest numbers.
    entry = next;
    if (worthTelling)
        Q_EMIT progressChanged(key);
}

// saveManifest() writes m_records, so the record is taken out first and put back if saving fails.
// The file is deleted last: an interruption in between leaves an unlisted file rather than a
// record without its file.
core::Result<void, core::FileError> ComponentDownloadStore::remove(const DownloadedComponentRecord &record)
{
    const QList<DownloadedComponentRecord> previous = m_records;
    const QString key = record.id();
    m_records.removeIf([&key](const DownloadedComponentRecord &entry) { return entry.id() == key; });
    if (core::Result<void, core::FileError> saved = saveManifest(); !saved) {
        m_records = previous;
        return saved;
    }
    // A record that was not in the list still causes a write but no signal.
    if (m_records != previous)
        Q_EMIT recordsChanged();
    // Two Lernits may share one component file; it stays while a record still uses it.
    const bool stillUsed = std::any_of(m_records.cbegin(), m_records.cend(),
        [&record](const DownloadedComponentRecord &entry) { return entry.localFilename == record.localFilename; });
    setFailure(key, std::nullopt);
    if (stillUsed || !isPlainFileName(record.localFilename))
        return {};
    return removeFileIfPresent(filesDirectory() + QLatin1Char('/') + record.localFilename);
}

// Deletes the whole folder, list included, before touching memory, so a failed deletion returns
// with the records and failures as they were.
core::Result<void, core::FileError> ComponentDownloadStore::removeAll()
{
    if (itemExists(m_rootDirectory)) {
        CORE_TRY(removeItem(m_rootDirectory));
    }
    // A damaged list waiting to be moved went with the folder; a flag left set would make the next
    // save try to move a file that is gone.
    m_listNeedsMovingAside = false;
    m_partials.clear(); // their files went with the folder
    if (!m_records.isEmpty()) {
        m_records.clear();
        Q_EMIT recordsChanged();
    }
    if (!m_failures.isEmpty()) {
        m_failures.clear();
        Q_EMIT failuresChanged();
    }
    return {};
}

void ComponentDownloadStore::setDownloading(const QString &key, bool downloading)
{
    if (downloading == m_downloadingIDs.contains(key))
        return;
    // insert() and remove() return different types, so both branches are cast to void to fit one
    // conditional expression.
    downloading ? void(m_downloadingIDs.insert(key)) : void(m_downloadingIDs.remove(key));
    Q_EMIT downloadingIDsChanged();
}

// A message records a failure and none clears it; failuresChanged is emitted only if the stored
// failures change.
void ComponentDownloadStore::setFailure(const QString &key, std::optional<QString> message)
{
    if (message) {
        // value() returns an empty string for an unknown key, so contains() is needed to tell a
        // new empty message from one already stored.
        if (m_failures.value(key) == *message && m_failures.contains(key))
            return;
        m_failures.insert(key, *message);
    } else if (!m_failures.remove(key)) {
        return;
    }
    Q_EMIT failuresChanged();
}

} // namespace learning
