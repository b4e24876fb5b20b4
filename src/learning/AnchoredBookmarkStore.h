#pragma once

// The learner's bookmarks at exact places (bookmarks.json in the learning folder). Every change
// is written at once; removing a bookmark only marks it deleted. The list is kept exactly as
// the file holds it (nothing merged or reordered) and new bookmarks are appended.
//
// Thread: GUI thread only. Construction reads the file synchronously and never fails.
// Signals: bookmarksChanged after a change has been written (or on reset);
// persistenceErrorChanged (inherited). Changes that fail leave the list as it was.

#include "AnchoredBookmark.h"
#include "LearningFileStore.h"
#include "core/FileError.h"
#include "core/Result.h"

#include <QList>

#include <functional>
#include <optional>

namespace learning {

class AnchoredBookmarkStore : public LearningFileStore
{
    Q_OBJECT
    Q_PROPERTY(QList<learning::AnchoredBookmark> bookmarks READ bookmarks NOTIFY bookmarksChanged)

public:
    // baseDirectory none: the application's data folder; the file lives in its "VarnelLearning".
    explicit AnchoredBookmarkStore(const std::optional<QString> &baseDirectory = std::nullopt, LearningClock now = {},
        IdentifierMaker makeClientID = {}, QObject *parent = nullptr);

    // All bookmarks, removed ones included, in file order and then in the order of adding.
    const QList<AnchoredBookmark> &bookmarks() const { return m_bookmarks; }
    // The live bookmarks, newest createdAt first (equal dates keep the list order).
    QList<AnchoredBookmark> activeBookmarks() const;
    // The newest live bookmark at exactly this place (none matches none only for the course).
    std::optional<AnchoredBookmark> bookmark(
        std::optional<qint64> courseID, qint64 lernitID, const LearningAnchor &anchor) const;

    // The live bookmark at that place, created when there is none. A video moment that is not a
    // finite number of seconds is refused with writeFailed before anything changes.
    core::Result<AnchoredBookmark, LearningPersistenceError> addBookmark(std::optional<qint64> courseID,
        qint64 lernitID, const LearningAnchor &anchor, const QString &lernitTitle,
        const std::optional<QString> &componentTitle, const std::optional<QString> &contentVersion);
    // Marks the bookmark with that identifier deleted; an unknown or removed one writes nothing.
    core::Result<void, LearningPersistenceError> deleteBookmark(const QUuid &clientID);
    // The one way every change reaches the list and the file: `change` edits a copy; an equal
    // copy writes nothing.
    core::Result<void, LearningPersistenceError> mutate(const std::function<void(QList<AnchoredBookmark> &)> &change);

    // Deletes bookmarks.json (moved-aside copies stay) and empties the store; a failure changes
    // nothing in memory.
    core::Result<void, core::FileError> reset();

Q_SIGNALS:
    void bookmarksChanged();

private:
    void loadBookmarks();

    QList<AnchoredBookmark> m_bookmarks;
};

} // namespace learning
