/*
 * Keeps saved Lernits in a list on disk and fetches their covers in detached coroutines. A change
 * goes to m_records first, then to the file, and is undone if the write fails; signals follow only
 * after success. Each cover download has an entry in m_coverAttempts with its own generation, and
 * its result counts only while that entry still holds the same generation. The ID sets mirror what
 * is downloading, present or failed, and change through small setters that signal real changes.
 * The constructor loads the list and then matches the cover files on disk against it.
 */
#include "OfflineLibrary.h"

#include "LearningFolder.h"
#include "SecureFetchUrl.h"
#include "core/AtomicFile.h"
#include "core/DetachedTasks.h"
#include "core/HttpClient.h"
#include "core/JsonRead.h"
#include "core/OffThread.h"
#include "core/Publish.h"
#include "core/Rfc3339.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>
#include <QTimeZone>

namespace learning {

namespace offline_detail {

const QString offlineLernitKey = QStringLiteral("lernit");
const QString offlineSavedAtKey = QStringLiteral("savedAt");
const QString coverSuffix = QStringLiteral("-cover");
const QString stagingSuffix = QStringLiteral(".staging");

// Both keys are required, and one bad record fails the whole array in load(), which then treats
// the list as damaged instead of dropping that record.
core::json::Read<OfflineRecord> readRecord(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, core::json::asObject(value));
    if (!object.contains(offlineLernitKey))
        return core::fail(core::DecodeError::keyNotFound(offlineLernitKey));
    core::json::Read<catalogue::Lernit> lernit = catalogue::Lernit::fromJson(object.value(offlineLernitKey));
    // The key is added to the error's path, so the message shows that the fault lies inside
    // "lernit".
    if (!lernit)
        return core::fail(lernit.error().within(offlineLernitKey));
    CORE_TRY_ASSIGN(QString savedAt, core::json::requiredString(object, offlineSavedAtKey));
    // Fractional seconds are refused: a time ending in ":07Z" passes, one ending in ":07.5Z" does
    // not. save() therefore cuts its time to whole seconds before storing it.
    const std::optional<QDateTime> date = core::parseRfc3339(savedAt, core::FractionalSeconds::Forbidden);
    if (!date)
        return core::fail(
            core::DecodeError::dataCorrupted(offlineSavedAtKey, QStringLiteral("not an internet date-time")));
    return OfflineRecord {std::move(*lernit), *date};
}

QJsonArray writeRecords(const QList<OfflineRecord> &records)
{
    QJsonArray list;
    for (const OfflineRecord &record : records) {
        QJsonObject object;
        object.insert(offlineLernitKey, record.lernit.toJson());
        object.insert(offlineSavedAtKey, core::formatRfc3339(record.savedAt));
        list.append(object);
    }
    return list;
}

// Off the GUI thread: the bytes must decode as an image; they are then written unchanged.
bool stageCover(QByteArray bytes, QString stagingPath)
{
    // The buffer reads from this function's own copy of the bytes, which must outlive the reader.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is judged from the bytes alone, since a cover has no file extension to go by.
    reader.setDecideFormatFromContent(true);
    // The picture is decoded in full, not just its header, so a body cut off half-way can be
    // turned down here.
    if (reader.read().isNull())
        return false;
    return core::writeFileAtomically(stagingPath, bytes).ok();
}

// The result is dropped on purpose: callers use this for clean-up, where a file that is already
// gone is no error.
void removeFile(const QString &path)
{
    QFile::remove(path);
}

} // namespace offline_detail

using namespace offline_detail;

OfflineLibrary::OfflineLibrary(core::HttpClient *session, const std::optional<QString> &baseDirectory, QObject *parent)
    : OfflineLibrary(session, baseDirectory, systemNow, parent)
{ }

// m_list is built from m_rootDirectory, so the directory must stay declared before the list in the
// class; members are initialised in declaration order.
OfflineLibrary::OfflineLibrary(
    core::HttpClient *session, const std::optional<QString> &baseDirectory, LearningClock clock, QObject *parent)
    : QObject(parent), m_session(session), m_clock(std::move(clock)),
      m_rootDirectory(baseDirectory.value_or(defaultLearningBaseDirectory()) + QStringLiteral("/VarnelOffline")),
      m_list(m_rootDirectory, QStringLiteral("library.json"))
{
    load();
}

// The coroutines are detached and may end after this object. They then find their QPointer null
// and do no more than delete their staging file.
OfflineLibrary::~OfflineLibrary()
{
    for (const CoverAttempt &attempt : std::as_const(m_coverAttempts))
        attempt.cancel.cancel();
}

void OfflineLibrary::load()
{
    // A save killed half-way leaves its temporary file beside the list or a cover. Only our own
    // temporary names go, also when the list is damaged: nothing of the learner's matches them.
    core::sweepTemporaryFiles(m_rootDirectory);
    // A missing list is neither Damaged nor Read, so a first start goes on with no records and
    // still sweeps.
    const OfflineListFile::Reading reading = m_list.read();
    bool damaged = reading.outcome == OfflineListFile::Reading::Outcome::Damaged;
    if (reading.outcome == OfflineListFile::Reading::Outcome::Read) {
        core::json::Read<QList<OfflineRecord>> records = core::json::readArray<OfflineRecord>(reading.list, readRecord);
        if (records)
            m_records = std::move(*records);
        else
            damaged = true;
    }
    if (damaged) {
        // The saved list stays on disk for the learner; its covers are not swept away this launch.
        core::Result<QString, QString> moved = m_list.moveAside(m_clock());
        // If the move fails, the damaged file is still in place; the flag makes saveManifest()
        // move it before anything can overwrite it.
        if (moved)
            m_quarantinedList = *moved;
        else
            m_listNeedsMovingAside = true;
        return;
    }
    sweepStrayFiles();
}

// Matches the folder with m_records, which must be loaded first: with an empty list every cover
// would look stray and be deleted. load() therefore skips this after a damaged list.
void OfflineLibrary::sweepStrayFiles()
{
    QSet<qint64> savedIDs;
    for (const OfflineRecord &record : std::as_const(m_records))
        savedIDs.insert(record.lernit.id());
    const QFileInfoList entries
        = QDir(m_rootDirectory)
              .entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QSet<qint64> present;
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // Such files come from an earlier run, as this object has not started a download yet.
        if (name.endsWith(stagingSuffix)) {
            removeFile(entry.filePath());
            continue;
        }
        if (!name.endsWith(coverSuffix))
            continue;
        QString rest = name;
        rest.remove(coverSuffix);
        // "7-cover" gives 7. A name such as "notes-cover" gives no number and is left alone.
        const std::optional<qint64> id = core::json::parseDecimalInteger(rest);
        if (!id)
            continue;
        // Only a regular file counts; a link or a folder reads as size 0 and goes.
        const qint64 size = entry.isFile() && !entry.isSymLink() ? entry.size() : 0;
        // An empty cover file of a saved Lernit is removed as well, so the Lernit counts as having
        // no cover and can be fetched again.
        if (savedIDs.contains(*id) && size > 0)
            present.insert(*id);
        else
            removeFile(entry.filePath());
    }
    // Set directly and without signals: this runs inside the constructor, before anyone can be
    // connected.
    m_coverIDs = present;
    for (const OfflineRecord &record : std::as_const(m_records)) {
        // A Lernit without an image URL has no cover to miss, so it is not marked as failed.
        if (record.lernit.imageURL() && !m_coverIDs.contains(record.lernit.id()))
            m_failedCoverIDs.insert(record.lernit.id());
    }
}

bool OfflineLibrary::isSaved(qint64 lernitID) const
{
    return record(lernitID).has_value();
}

std::optional<OfflineRecord> OfflineLibrary::record(qint64 lernitID) const
{
    for (const OfflineRecord &record : m_records) {
        if (record.lernit.id() == lernitID)
            return record;
    }
    return std::nullopt;
}

QUrl OfflineLibrary::coverURL(qint64 lernitID) const
{
    return QUrl::fromLocalFile(m_rootDirectory + QLatin1Char('/') + QString::number(lernitID) + coverSuffix);
}

// The generation in the name gives two attempts for the same Lernit separate files, so a
// superseded one cannot overwrite or delete the newer one's bytes.
QString OfflineLibrary::stagingPath(qint64 lernitID, const QUuid &generation) const
{
    return m_rootDirectory + QLatin1Char('/') + QString::number(lernitID) + coverSuffix + QLatin1Char('-')
        + generation.toString(QUuid::WithoutBraces).toUpper() + stagingSuffix;
}

// Writes m_records as it stands, so callers change the list first and restore it themselves when
// this fails.
core::Result<void, core::FileError> OfflineLibrary::saveManifest()
{
    CORE_TRY(core::ensurePrivateDirectory(m_rootDirectory));
    if (m_listNeedsMovingAside) {
        core::Result<QString, QString> moved = m_list.moveAside(m_clock());
        // Giving up here, before the write, is what keeps the damaged list from being overwritten.
        // The flag stays set, so the next save tries the move again.
        if (!moved)
            return core::fail(core::FileError {m_list.path(), moved.error()});
        m_quarantinedList = *moved;
        m_listNeedsMovingAside = false;
    }
    core::Result<void, QString> written = m_list.write(writeRecords(m_records));
    if (!written)
        return core::fail(core::FileError {m_list.path(), written.error()});
    return {};
}

void OfflineLibrary::setRecords(QList<OfflineRecord> records)
{
    if (m_records == records)
        return;
    m_records = std::move(records);
    Q_EMIT recordsChanged();
}

core::Result<void, core::FileError> OfflineLibrary::save(const catalogue::Lernit &lernit)
{
    if (isSaved(lernit.id()))
        return {};
    // Done before the list is touched, so a failure here needs no undoing.
    CORE_TRY(core::ensurePrivateDirectory(m_rootDirectory));
    const QList<OfflineRecord> previous = m_records;
    // Whole seconds: the list keeps no more, and the record in memory must equal the one read back.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(m_clock().toSecsSinceEpoch(), Qt::UTC);
    // Added at the front, which keeps the newest first; the file keeps the same order.
    m_records.prepend(OfflineRecord {lernit, now});
    if (core::Result<void, core::FileError> saved = saveManifest(); !saved) {
        m_records = previous;
        return saved;
    }
    Q_EMIT recordsChanged();
    if (!lernit.imageURL())
        return {};
    // An old failure mark is cleared before the new attempt, so the Lernit does not show as failed
    // and downloading at once.
    setFailed(lernit.id(), false);
    startCoverDownload(*lernit.imageURL(), lernit.id());
    return {};
}

core::Result<void, core::FileError> OfflineLibrary::refresh(const catalogue::Lernit &lernit)
{
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (m_records.at(i).lernit.id() != lernit.id())
            continue;
        const OfflineRecord old = m_records.at(i);
        // An equal copy returns before the write, so repeated refreshes cost no disk access.
        if (old.lernit == lernit)
            return {};
        // Replaced in place with the old savedAt, so the Lernit keeps its position in the list.
        m_records[i] = OfflineRecord {lernit, old.savedAt};
        if (core::Result<void, core::FileError> saved = saveManifest(); !saved) {
            m_records[i] = old;
            return saved;
        }
        Q_EMIT recordsChanged();
        return {};
    }
    return {};
}

core::Result<void, core::FileError> OfflineLibrary::remove(qint64 lernitID)
{
    const QList<OfflineRecord> previous = m_records;
    m_records.removeIf([lernitID](const OfflineRecord &record) { return record.lernit.id() == lernitID; });
    if (core::Result<void, core::FileError> saved = saveManifest(); !saved) {
        m_records = previous;
        return saved;
    }
    // For an ID that was not saved both lists are equal: the file has been rewritten, but no
    // signal goes out.
    if (m_records != previous)
        Q_EMIT recordsChanged();
    // Reached only after the list is written, so a failed write leaves the download running. With
    // the entry erased, a late result finds no attempt and cannot put the cover back.
    if (const auto attempt = m_coverAttempts.find(lernitID); attempt != m_coverAttempts.end()) {
        attempt->cancel.cancel();
        m_coverAttempts.erase(attempt);
    }
    setCover(lernitID, false);
    setFailed(lernitID, false);
    setDownloading(lernitID, false);
    // The record is gone for good by now; a cover left behind is swept at the next start.
    return removeFileIfPresent(coverURL(lernitID).toLocalFile());
}

// Lernits marked as failed pass these checks, so this also serves as the retry.
void OfflineLibrary::downloadCoverIfNeeded(qint64 lernitID)
{
    if (m_downloadingIDs.contains(lernitID) || m_coverIDs.contains(lernitID))
        return;
    const std::optional<OfflineRecord> saved = record(lernitID);
    if (!saved || !saved->lernit.imageURL())
        return;
    startCoverDownload(*saved->lernit.imageURL(), lernitID);
}

core::Result<void, core::FileError> OfflineLibrary::removeAll()
{
    // Attempts go before the folder does, so none of them can move a cover into place afterwards.
    for (const CoverAttempt &attempt : std::as_const(m_coverAttempts))
        attempt.cancel.cancel();
    m_coverAttempts.clear();
    if (itemExists(m_rootDirectory)) {
        CORE_TRY(removeItem(m_rootDirectory));
    }
    // Nothing of a damaged list is left to keep.
    m_listNeedsMovingAside = false;
    setRecords({});
    core::publish(this, &OfflineLibrary::coverIDsChanged, m_coverIDs, QSet<qint64>());
    core::publish(this, &OfflineLibrary::failedCoverIDsChanged, m_failedCoverIDs, QSet<qint64>());
    core::publish(this, &OfflineLibrary::downloadingIDsChanged, m_downloadingIDs, QSet<qint64>());
    return {};
}

// A newer attempt replaces the entry of an earlier one. The earlier coroutine may still be
// finishing, but its generation no longer matches.
void OfflineLibrary::startCoverDownload(const QUrl &imageURL, qint64 lernitID)
{
    CoverAttempt attempt {QUuid::createUuid(), core::CancelToken()};
    if (const auto earlier = m_coverAttempts.find(lernitID); earlier != m_coverAttempts.end())
        earlier->cancel.cancel();
    m_coverAttempts.insert(lernitID, attempt);
    setDownloading(lernitID, true);
    // Counted like all detached work, so whoever must know that no late attempt is left can wait for it.
    core::startDetached(downloadCover(QPointer<OfflineLibrary>(this), m_session, imageURL, lernitID, attempt));
}

QCoro::Task<> OfflineLibrary::downloadCover(
    QPointer<OfflineLibrary> self, core::HttpClient *session, QUrl imageURL, qint64 lernitID, CoverAttempt attempt)
{
    // Worked out before the first suspension, while the library still exists, because the clean-up
    // at the end needs the path even when self is null.
    const QString staging = self->stagingPath(lernitID, attempt.generation);
    bool succeeded = false;
    // With no session or a refused URL the request is skipped, and the attempt ends as failed
    // below.
    if (session && isSecureFetchURL(imageURL)) {
        core::HttpRequest request;
        request.url = imageURL;
        // No token rides on a cover request, so Qt may follow redirects (never from https to http).
        request.redirects = core::Redirects::Follow;
        request.maxBodyBytes = maxCoverBytes;
        core::Result<core::HttpResponse, core::HttpError> response
            = co_await session->send(std::move(request), attempt.cancel);
        // The library may be destroyed and the attempt cancelled during any co_await, so self and
        // the token are checked again after each one.
        if (self && response && response->isSuccess() && !response->body.isEmpty() && !attempt.cancel.isCancelled()) {
            const bool staged = co_await core::offThread(stageCover, response->body, staging);
            // The generation check and the move happen with no suspension in between.
            if (self && staged && !attempt.cancel.isCancelled())
                succeeded = self->placeCover(lernitID, attempt.generation, staging);
        }
    }
    // After a successful move this name no longer exists and the call does nothing; in the other
    // cases it clears what was staged.
    removeFile(staging);
    if (self)
        self->finishCoverDownload(lernitID, attempt.generation, succeeded);
}

// Accepts the staged file only if this attempt is still the current one and the Lernit is still
// saved.
bool OfflineLibrary::placeCover(qint64 lernitID, const QUuid &generation, const QString &stagingPath)
{
    const auto attempt = m_coverAttempts.constFind(lernitID);
    if (attempt == m_coverAttempts.constEnd() || attempt->generation != generation || !isSaved(lernitID))
        return false;
    const QString cover = coverURL(lernitID).toLocalFile();
    // QFile::rename does not replace an existing file, so an old cover has to go first.
    removeFile(cover);
    if (!QFile::rename(stagingPath, cover))
        return false;
    setCover(lernitID, true);
    return true;
}

// Example: attempt A for Lernit 7 is replaced by B. When A ends, the entry holds B's generation,
// so A returns here and 7 stays marked as downloading until B ends.
void OfflineLibrary::finishCoverDownload(qint64 lernitID, const QUuid &generation, bool succeeded)
{
    const auto attempt = m_coverAttempts.find(lernitID);
    if (attempt == m_coverAttempts.end() || attempt->generation != generation)
        return;
    m_coverAttempts.erase(attempt);
    setDownloading(lernitID, false);
    if (succeeded) {
        setFailed(lernitID, false);
        return;
    }
    const std::optional<OfflineRecord> saved = record(lernitID);
    // The Lernit may have been changed meanwhile, so the failure is judged by the record as it is
    // now.
    if (saved && saved->lernit.imageURL() && !m_coverIDs.contains(lernitID))
        setFailed(lernitID, true);
}

void OfflineLibrary::setDownloading(qint64 lernitID, bool downloading)
{
    if (downloading == m_downloadingIDs.contains(lernitID))
        return;
    // QSet's insert and remove return different types; the casts to void let both stand in one
    // conditional.
    downloading ? void(m_downloadingIDs.insert(lernitID)) : void(m_downloadingIDs.remove(lernitID));
    Q_EMIT downloadingIDsChanged();
}

void OfflineLibrary::setCover(qint64 lernitID, bool present)
{
    if (present == m_coverIDs.contains(lernitID))
        return;
    present ? void(m_coverIDs.insert(lernitID)) : void(m_coverIDs.remove(lernitID));
    Q_EMIT coverIDsChanged();
}

void OfflineLibrary::setFailed(qint64 lernitID, bool failed)
{
    if (failed == m_failedCoverIDs.contains(lernitID))
        return;
    failed ? void(m_failedCoverIDs.insert(lernitID)) : void(m_failedCoverIDs.remove(lernitID));
    Q_EMIT failedCoverIDsChanged();
}

} // namespace learning
