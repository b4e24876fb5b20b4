/*
 * Builds the bookmark and note lists by walking the learning records once and asking a shared
 * lookup for each kept record's Lernit, and carries out the changes made from the Library. Both
 * lists pass the same m_rebuilt to their lookup, so it carries over between them. A removal takes
 * two steps: a setter holds the pending value, then the matching confirm method calls the store,
 * passes a failure through describe() to setErrorMessage() and clears the value through that
 * setter. saveNote() stands apart as a static coroutine that uses no member of the model.
 */
#include "LibraryModel.h"

#include "core/FileError.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningStore.h"
#include "learning/OfflineLibrary.h"

#include <QDir>

#include <algorithm>
#include <limits>

namespace learner {

LibraryModel::LibraryModel(Stores stores, QObject *parent) : QObject(parent), m_stores(stores) { }

std::optional<catalogue::Lernit> LibraryModel::resolveLernit(qint64 lernitID) const
{
    return sources().resolveLernit(lernitID);
}

QList<catalogue::Lernit> LibraryModel::bookmarkedLernits() const
{
    // sources() returns a new value on each call, so a named local keeps it alive for as long as
    // the lookup built on it.
    const LearnerLernitSources all = sources();
    const LearnerLernitSources::Lookup lookup(all, &m_rebuilt);
    QList<catalogue::Lernit> lernits;
    for (const learning::LernitLearningRecord &record : m_stores.learning.records()) {
        if (!record.isBookmarked)
            continue;
        if (std::optional<catalogue::Lernit> lernit = lookup.resolveLernit(record.lernitID))
            lernits.append(std::move(*lernit));
    }
    return lernits;
}

QList<learning::AnchoredBookmark> LibraryModel::exactPlaces() const
{
    return m_stores.bookmarks.activeBookmarks();
}

bool LibraryModel::holdsNote(const learning::LernitLearningRecord &record)
{
    // The same test as trimming and asking for emptiness, without a copy of every note.
    const bool typed = std::any_of(
        record.typedNote.cbegin(), record.typedNote.cend(), [](QChar character) { return !character.isSpace(); });
    // An empty or blank note such as "  \n" leaves typed false, and the drawing alone then
    // decides.
    return typed || record.hasDrawing();
}

QDateTime LibraryModel::noteDate(const learning::LernitLearningRecord &record)
{
    // updatedAt may be invalid; the first valid date then replaces it. With updatedAt 10:00, a
    // note date of 10:05 and no drawing date the result is 10:05. The result is invalid when none
    // of the three is valid.
    QDateTime latest = record.updatedAt;
    for (const std::optional<QDateTime> &date : {record.noteUpdatedAt, record.drawingUpdatedAt}) {
        if (date && date->isValid() && (!latest.isValid() || *date > latest))
            latest = *date;
    }
    return latest;
}

QList<LibraryModel::ResolvedNote> LibraryModel::notes() const
{
    const LearnerLernitSources all = sources();
    const LearnerLernitSources::Lookup lookup(all, &m_rebuilt);
    QList<ResolvedNote> notes;
    QList<qint64> dates;
    for (const learning::LernitLearningRecord &record : m_stores.learning.records()) {
        if (!holdsNote(record))
            continue;
        std::optional<catalogue::Lernit> lernit = lookup.resolveLernit(record.lernitID);
        if (!lernit)
            continue;
        notes.append({record, std::move(*lernit)});
    }
    // Dates are worked out once per note rather than once per comparison.
    QList<qsizetype> order(notes.size());
    // dates[i] belongs to notes[i], so neither list may be reordered before the sort, which moves
    // only the indices. Dates {5, 9, 5} give the order {1, 0, 2}: the two equal dates keep their
    // places.
    dates.reserve(notes.size());
    for (qsizetype i = 0; i < notes.size(); ++i) {
        order[i] = i;
        // Milliseconds compare far faster than dates; no date at all is the oldest.
        const QDateTime date = noteDate(notes[i].record);
        dates.append(date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min());
    }
    std::stable_sort(order.begin(), order.end(), [&dates](qsizetype a, qsizetype b) { return dates[a] > dates[b]; });
    QList<ResolvedNote> sorted;
    sorted.reserve(notes.size());
    // Each index occurs once in order, so no note is moved from twice.
    for (const qsizetype index : order)
        sorted.append(std::move(notes[index]));
    return sorted;
}

QCoro::Task<std::optional<QString>> LibraryModel::saveNote(
    QPointer<learning::LearningStore> store, catalogue::Lernit lernit, QString text, std::optional<QByteArray> drawing)
{
    // The pointer becomes null when the store is destroyed, which can happen while the coroutine
    // is suspended, so it is tested again after the first await. The other arguments are taken by
    // value and live in the coroutine's frame.
    if (!store)
        co_return tr("Please try again.");
    const learning::LearningStore::MutationResult snapshot = co_await store->saveSnapshot(lernit);
    if (!snapshot.ok())
        co_return snapshot.error().message();
    if (!store)
        co_return tr("Please try again.");
    // The bytes exactly as the editor handed them over: ink it could not read comes back as it was.
    const learning::LearningStore::MutationResult saved = co_await store->saveNote(lernit.id(), text, drawing);
    if (!saved.ok())
        co_return saved.error().message();
    // No value means success; a string is the sentence to show.
    co_return std::nullopt;
}

void LibraryModel::removeAnchoredBookmark(const QUuid &clientID)
{
    // The store keeps its own error and its list as it was; the row simply stays.
    (void)m_stores.bookmarks.deleteBookmark(clientID);
}

void LibraryModel::setPendingRemovalID(std::optional<qint64> lernitID)
{
    // Two empty optionals compare equal, so clearing what is already clear emits nothing.
    if (lernitID == m_pendingRemovalID)
        return;
    m_pendingRemovalID = lernitID;
    Q_EMIT pendingRemovalChanged();
}

void LibraryModel::confirmSavedDetailsRemoval()
{
    const std::optional<qint64> lernitID = m_pendingRemovalID;
    if (lernitID) {
        const core::Result<void, core::FileError> removed = m_stores.offline.remove(*lernitID);
        if (!removed.ok())
            setErrorMessage(describe(removed.error()));
    }
    setPendingRemovalID(std::nullopt);
}

void LibraryModel::setPendingDownloadRemoval(std::optional<learning::DownloadedComponentRecord> record)
{
    if (record == m_pendingDownloadRemoval)
        return;
    m_pendingDownloadRemoval = std::move(record);
    Q_EMIT pendingDownloadRemovalChanged();
}

void LibraryModel::confirmDownloadRemoval()
{
    // A copy, so the record handed to the store stays valid even if the pending member changes
    // during the removal.
    const std::optional<learning::DownloadedComponentRecord> record = m_pendingDownloadRemoval;
    if (record) {
        const core::Result<void, core::FileError> removed = m_stores.downloads.remove(*record);
        if (!removed.ok())
            setErrorMessage(describe(removed.error()));
    }
    setPendingDownloadRemoval(std::nullopt);
}

void LibraryModel::setErrorMessage(std::optional<QString> message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    Q_EMIT errorMessageChanged();
}

QString LibraryModel::alertMessage() const
{
    if (!m_errorMessage || m_errorMessage->isEmpty())
        return tr("Please try again.");
    return *m_errorMessage;
}

QString LibraryModel::alertTitle()
{
    return tr("Couldn\u2019t update Library");
}

QString LibraryModel::describe(const core::FileError &error)
{
    // Some stores hand on a lower error's full text, which names the file again.
    QString reason = error.reason;
    // Built from the raw path, not the native form shown to the learner. For path "/a/b.json" the
    // reason "/a/b.json: Permission denied" becomes "Permission denied"; a reason that is nothing
    // but this prefix ends up empty and gets the shorter sentence.
    const QString named = error.path + QStringLiteral(": ");
    if (reason.startsWith(named))
        reason = reason.mid(named.size());
    if (reason.isEmpty())
        return tr("\u201c%1\u201d could not be changed.").arg(QDir::toNativeSeparators(error.path));
    // Both values go into one arg() call, so a "%2" inside the path is not taken for the place of
    // the reason.
    return tr("\u201c%1\u201d could not be changed: %2").arg(QDir::toNativeSeparators(error.path), reason);
}

} // namespace learner
