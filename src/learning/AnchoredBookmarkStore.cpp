/*
 * Holds the bookmarks in memory and rewrites their file on each change. addBookmark() and
 * deleteBookmark() both go through mutate(), which edits a copy, writes it and only then replaces
 * m_bookmarks and emits bookmarksChanged. Lookups go through activeBookmarks(), so bookmarks
 * marked deleted stay in the list but are not found.
 */
#include "AnchoredBookmarkStore.h"

#include <algorithm>
#include <cmath>

namespace learning {

using core::Result;

namespace {

// Passed to the base class both inside a list and as a single version, so changing it alters both
// at once.
constexpr qint64 bookmarkSchemaVersion = 1;

} // namespace

AnchoredBookmarkStore::AnchoredBookmarkStore(
    const std::optional<QString> &baseDirectory, LearningClock now, IdentifierMaker makeClientID, QObject *parent)
    : LearningFileStore(baseDirectory,
        {QStringLiteral("bookmarks.json"), QStringLiteral("bookmarks"), {bookmarkSchemaVersion}, bookmarkSchemaVersion},
        std::move(now), std::move(makeClientID), parent)
{
    loadBookmarks();
}

void AnchoredBookmarkStore::loadBookmarks()
{
    // Without a loaded list the store simply starts empty.
    if (std::optional<LoadedList<AnchoredBookmark>> loaded = loadList(&AnchoredBookmark::fromJson))
        m_bookmarks = std::move(loaded->items);
}

QList<AnchoredBookmark> AnchoredBookmarkStore::activeBookmarks() const
{
    QList<AnchoredBookmark> live;
    std::copy_if(m_bookmarks.cbegin(), m_bookmarks.cend(), std::back_inserter(live),
        [](const AnchoredBookmark &b) { return b.isLive(); });
    // The sort works on the copy and must be stable: bookmarks created at 10:00, 11:00 and 10:00
    // come out as the second, the first, then the third.
    std::stable_sort(live.begin(), live.end(),
        [](const AnchoredBookmark &a, const AnchoredBookmark &b) { return a.createdAt > b.createdAt; });
    return live;
}

std::optional<AnchoredBookmark> AnchoredBookmarkStore::bookmark(
    std::optional<qint64> courseID, qint64 lernitID, const LearningAnchor &anchor) const
{
    const QList<AnchoredBookmark> live = activeBookmarks();
    // The list is sorted newest first, so the first match is the newest one.
    for (const AnchoredBookmark &b : live) {
        if (b.courseID == courseID && b.lernitID == lernitID && b.anchor == anchor)
            return b;
    }
    return std::nullopt;
}

Result<AnchoredBookmark, LearningPersistenceError> AnchoredBookmarkStore::addBookmark(std::optional<qint64> courseID,
    qint64 lernitID, const LearningAnchor &anchor, const QString &lernitTitle,
    const std::optional<QString> &componentTitle, const std::optional<QString> &contentVersion)
{
    // Checked before the lookup, so a refusing store returns its error even if the bookmark
    // exists.
    if (std::optional<LearningPersistenceError> refused = refusal())
        return core::fail(*refused);
    // The existing bookmark is returned unchanged; the titles and content version passed in are
    // ignored.
    if (std::optional<AnchoredBookmark> existing = bookmark(courseID, lernitID, anchor))
        return *existing;
    // A moment that is no number would never compare equal and could not be written faithfully.
    if (anchor.kind() == LearningAnchor::Kind::VideoTimestamp && !std::isfinite(anchor.seconds()))
        return core::fail(
            LearningPersistenceError::writeFailed(QStringLiteral("The bookmark’s video time is not a finite number.")));

    // The clock is read once so that createdAt and updatedAt are equal in a new bookmark.
    const QDateTime created = now();
    AnchoredBookmark added;
    added.clientID = makeClientID();
    added.courseID = courseID;
    added.lernitID = lernitID;
    added.anchor = anchor;
    added.lernitTitle = lernitTitle;
    added.componentTitle = componentTitle;
    added.contentVersion = contentVersion;
    added.createdAt = created;
    added.updatedAt = created;
    CORE_TRY(mutate([&added](QList<AnchoredBookmark> &list) { list.append(added); }));
    return added;
}

Result<void, LearningPersistenceError> AnchoredBookmarkStore::deleteBookmark(const QUuid &clientID)
{
    return mutate([this, &clientID](QList<AnchoredBookmark> &list) {
        const auto found = std::find_if(
            list.begin(), list.end(), [&clientID](const AnchoredBookmark &b) { return b.clientID == clientID; });
        // An unknown identifier leaves the copy equal to the list, so mutate() reports success
        // without writing.
        if (found != list.end())
            found->markDeleted(now());
    });
}

Result<void, LearningPersistenceError> AnchoredBookmarkStore::mutate(
    const std::function<void(QList<AnchoredBookmark> &)> &change)
{
    if (std::optional<LearningPersistenceError> refused = refusal())
        return core::fail(*refused);
    QList<AnchoredBookmark> changed = m_bookmarks;
    change(changed);
    if (changed == m_bookmarks)
        return {};

    QJsonArray list;
    for (const AnchoredBookmark &b : changed)
        list.append(b.toJson());
    // The file is written before memory changes; if this fails, m_bookmarks still holds the
    // previous list and no bookmarksChanged is emitted.
    Result<void, QString> written = file().write(writtenVersion(), list);
    if (!written) {
        const LearningPersistenceError error = LearningPersistenceError::writeFailed(written.error());
        setPersistenceError(error);
        return core::fail(error);
    }
    m_bookmarks = std::move(changed);
    Q_EMIT bookmarksChanged();
    return {};
}

Result<void, core::FileError> AnchoredBookmarkStore::reset()
{
    if (Result<void, core::FileError> removed = file().remove(); !removed)
        return removed;
    // Remembered before clearing, because resetting an empty store must not announce a change.
    const bool hadBookmarks = !m_bookmarks.isEmpty();
    m_bookmarks.clear();
    clearPersistenceState();
    if (hadBookmarks)
        Q_EMIT bookmarksChanged();
    return {};
}

} // namespace learning
