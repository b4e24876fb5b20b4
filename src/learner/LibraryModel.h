#pragma once

// LibraryModel: what the Library shows and changes, without widgets. The lists are derived from
// the stores each time they are asked for (nothing is cached): the bookmarked Lernits in the
// learning records' order, the exact places (live bookmarks, newest first) and the notes (records
// with typed text that is not blank or with handwriting bytes, whose Lernit resolves, newest note
// date first; equal dates keep the records' order). A Lernit is found as the learner's screens
// find it (LearnerLernitSources): catalogue, else saved details, else the record's own copy.
//
// It also holds the Library's removal state: the saved details or the download waiting for the
// learner's confirmation, and the message of a failed removal. Confirming runs the store's removal
// and clears the pending value whether it failed or not; a failure sets errorMessage. Removing an
// exact place needs no confirmation and a failure of it is not shown (the bookmark stays listed).
//
// Thread: GUI thread. The stores are not owned and must outlive the model. Signals:
// pendingRemovalChanged, pendingDownloadRemovalChanged, errorMessageChanged, each on a change.

#include "learner/LearnerLernitSources.h"
#include "learning/AnchoredBookmark.h"
#include "learning/DownloadedComponentRecord.h"
#include "learning/LernitLearningRecord.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace core {
struct FileError;
}
namespace learning {
class AnchoredBookmarkStore;
class ComponentDownloadStore;
} // namespace learning

namespace learner {

class LibraryModel : public QObject
{
    Q_OBJECT
public:
    struct Stores
    {
        catalogue::CatalogStore &catalog;
        learning::OfflineLibrary &offline;
        learning::LearningStore &learning;
        learning::ComponentDownloadStore &downloads;
        learning::AnchoredBookmarkStore &bookmarks;
    };

    // One card of the notes list; its identity is record.lernitID.
    struct ResolvedNote
    {
        learning::LernitLearningRecord record;
        catalogue::Lernit lernit;
    };

    explicit LibraryModel(Stores stores, QObject *parent = nullptr);

    const Stores &stores() const { return m_stores; }
    LearnerLernitSources sources() const { return {m_stores.catalog, m_stores.offline, m_stores.learning}; }
    std::optional<catalogue::Lernit> resolveLernit(qint64 lernitID) const;

    QList<catalogue::Lernit> bookmarkedLernits() const;
    QList<learning::AnchoredBookmark> exactPlaces() const;
    QList<ResolvedNote> notes() const;

    // Typed text that is not blank once white space is trimmed, or at least one byte of ink.
    static bool holdsNote(const learning::LernitLearningRecord &record);
    // The latest of the note's, the drawing's and the record's update dates.
    static QDateTime noteDate(const learning::LernitLearningRecord &record);

    // Snapshot first, then the note; the first failure's sentence stops the save and is returned
    // unchanged. The drawing bytes are stored as they come.
    static QCoro::Task<std::optional<QString>> saveNote(QPointer<learning::LearningStore> store,
        catalogue::Lernit lernit, QString text, std::optional<QByteArray> drawing);

    // The exact place is marked deleted at once; a failure leaves it listed and says nothing.
    void removeAnchoredBookmark(const QUuid &clientID);

    std::optional<qint64> pendingRemovalID() const { return m_pendingRemovalID; }
    void setPendingRemovalID(std::optional<qint64> lernitID);
    void confirmSavedDetailsRemoval();

    const std::optional<learning::DownloadedComponentRecord> &pendingDownloadRemoval() const
    {
        return m_pendingDownloadRemoval;
    }
    void setPendingDownloadRemoval(std::optional<learning::DownloadedComponentRecord> record);
    void confirmDownloadRemoval();

    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> message);
    // The alert's message: the failure's sentence, else "Please try again.".
    QString alertMessage() const;
    static QString alertTitle();

    // A failed file change of a removal as the learner reads it.
    static QString describe(const core::FileError &error);

Q_SIGNALS:
    void pendingRemovalChanged();
    void pendingDownloadRemovalChanged();
    void errorMessageChanged();

private:
    Stores m_stores;
    // Lernits rebuilt from the records' copies, kept from one derivation to the next.
    mutable LearnerLernitSources::SnapshotLernits m_rebuilt;
    std::optional<qint64> m_pendingRemovalID;
    std::optional<learning::DownloadedComponentRecord> m_pendingDownloadRemoval;
    std::optional<QString> m_errorMessage;
};

} // namespace learner
