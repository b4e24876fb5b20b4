#pragma once

// OfflineLibrary: the Lernit details the learner saved for offline study (library.json in the
// folder "VarnelOffline" of the application's data folder) and one cover file per saved Lernit
// ("<id>-cover", the image bytes as received).
//
// This version reads the saved list and notes which saved Lernits have their cover on the device;
// saving, removing and fetching covers come later. It writes and deletes nothing.
//
// Thread: GUI thread. Construction reads the list synchronously and never fails: a missing,
// unreadable or undecodable list counts as empty. Signals: none yet (the sets do not change).

#include "catalogue/Lernit.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <optional>

namespace core {
class HttpClient;
}

namespace learning {

struct OfflineRecord
{
    catalogue::Lernit lernit;
    QDateTime savedAt;
};

class OfflineLibrary : public QObject
{
    Q_OBJECT
public:
    // `session` fetches covers (not owned). baseDirectory none: the application's data folder.
    explicit OfflineLibrary(core::HttpClient *session, const std::optional<QString> &baseDirectory = std::nullopt,
        QObject *parent = nullptr);

    core::HttpClient *session() const { return m_session; }
    const QString &rootDirectory() const { return m_rootDirectory; }
    const QList<OfflineRecord> &records() const { return m_records; }
    // Saved Lernits whose cover file is on the device.
    const QSet<qint64> &coverIDs() const { return m_coverIDs; }

    bool isSaved(qint64 lernitID) const;
    std::optional<OfflineRecord> record(qint64 lernitID) const;
    // rootDirectory + "/<id>-cover"; does not check that the file exists.
    QUrl coverURL(qint64 lernitID) const;

private:
    void load();

    core::HttpClient *m_session;
    QString m_rootDirectory;
    QList<OfflineRecord> m_records;
    QSet<qint64> m_coverIDs;
};

} // namespace learning
