#pragma once

// ComponentDownloadStore: component files downloaded for offline study, in "Files" of its folder
// ("VarnelOffline/Components" in the application's data folder unless another is given), with
// their list in downloads.json.
//
// This version chooses its folders; reading and keeping the list, downloading and deleting come
// later (the list is empty). It reads, writes and deletes nothing.
//
// Thread: GUI thread. Construction never fails.

#include <QObject>
#include <QString>

#include <optional>

namespace core {
class HttpClient;
}

namespace learning {

class ComponentDownloadStore : public QObject
{
    Q_OBJECT
public:
    // `session` fetches files (not owned). rootDirectory none: the default folder.
    explicit ComponentDownloadStore(core::HttpClient *session,
        const std::optional<QString> &rootDirectory = std::nullopt, QObject *parent = nullptr);

    core::HttpClient *session() const { return m_session; }
    const QString &rootDirectory() const { return m_rootDirectory; }
    QString filesDirectory() const { return m_rootDirectory + QStringLiteral("/Files"); }
    QString manifestPath() const { return m_rootDirectory + QStringLiteral("/downloads.json"); }

private:
    core::HttpClient *m_session;
    QString m_rootDirectory;
};

} // namespace learning
