#pragma once

// DocumentStudyLoader: obtains the PDF document of one study component for the viewer. It opens
// the downloaded file when one is given and reads as a PDF; otherwise it has the learning side's
// document fetch bring the component's https address into a private temporary file (60 s without
// a byte ends it; a size cap; the fetch alone deals with the learner's token) and opens that. It
// publishes the state with one learner-facing sentence for every failure (never a transport text,
// which could name a signed address), and, shortly after the document is there, the content
// fingerprint: the first 16 bytes of the SHA-256 of the document's bytes as 32 lowercase hex
// characters, computed on the thread pool.
//
// Life of a load: load() acts only from Idle (any other state: nothing happens, no request);
// Idle -> Loading -> Ready or Failed. reset() is the caller's way back to Idle (Try Again, another
// component): it clears the fingerprint, cancels the fetch in flight and starts a new generation,
// so the result or fingerprint of an older load never reaches the state, and a cancelled older
// fetch never fails the new document. A locked (password-protected) PDF ends as Failed and is
// still fingerprinted.
//
// Thread: GUI thread only. Ownership: a QObject; the fetch's session and token source are not
// owned. Documents are shared with the views that show them (std::shared_ptr; the last owner
// deletes the document on its thread). A downloaded body lives in a temporary file that is
// unlinked once opened; every document the loader publishes holds its file open
// (DocumentFile::of), so the deck's bytes can be read again after the path is gone.
// Signals: stateChanged after every change of state(), contentFingerprintChanged after every
// change of contentFingerprint(). Destruction cancels the fetch in flight.

#include "core/CancelToken.h"
#include "learning/DocumentFetch.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QPdfDocument;
class QTemporaryDir;

namespace study {

class DocumentFile;

namespace loader_detail {
struct OpenedDocument;
}

class DocumentStudyLoader : public QObject
{
    Q_OBJECT
public:
    enum class Phase { Idle, Loading, Ready, Failed };

    struct State
    {
        Phase phase = Phase::Idle;
        std::shared_ptr<QPdfDocument> document; // Ready only
        QString message; // Failed only: the sentence the learner sees

        static State idle() { return {}; }
        static State loading() { return {Phase::Loading, {}, {}}; }
        static State ready(std::shared_ptr<QPdfDocument> document) { return {Phase::Ready, std::move(document), {}}; }
        static State failed(QString message) { return {Phase::Failed, {}, std::move(message)}; }

        // Ready states are equal only for the same document object; Failed ones by their message.
        bool operator==(const State &other) const;
    };

    struct Settings
    {
        std::chrono::milliseconds idleTimeout = std::chrono::seconds(60);
        qint64 maxDocumentBytes = qint64(1) << 30;
        int maxRedirects = 10;
        // Where downloads are kept while they are opened; empty: a private folder of the loader's
        // own under the system's temporary folder (removed with the loader).
        QString temporaryFolder;
    };

    explicit DocumentStudyLoader(learning::DocumentFetch fetch, QObject *parent = nullptr);
    DocumentStudyLoader(learning::DocumentFetch fetch, Settings settings, QObject *parent = nullptr);
    ~DocumentStudyLoader() override;

    const State &state() const { return m_state; }
    const std::optional<QString> &contentFingerprint() const { return m_fingerprint; }
    // `localFile`: the downloaded file's URL (file scheme), `remoteURL`: the component's address.
    // Returns at once; the outcome is state() and, later, contentFingerprint().
    void load(std::optional<QUrl> localFile, std::optional<QUrl> remoteURL);
    // Back to Idle without a fingerprint; whatever was under way no longer counts.
    void reset();

    // The sentence for an HTTP status outside 200 to 299.
    static QString statusMessage(int status);
    // The fingerprint of bytes, and of a file's bytes (none when it cannot be read). Blocking:
    // the loader runs them on the thread pool.
    static QString fingerprintData(QByteArrayView bytes);
    static std::optional<QString> fingerprintFile(const QString &path);

Q_SIGNALS:
    void stateChanged();
    void contentFingerprintChanged();

private:
    void setState(State state);
    void startFingerprint(std::shared_ptr<const DocumentFile> file, quint64 generation);
    void openDownloaded(const QString &path, quint64 generation);
    void finishOpened(loader_detail::OpenedDocument &opened, quint64 generation);
    QString temporaryFolder();

    learning::DocumentFetch m_fetch;
    Settings m_settings;
    State m_state;
    std::optional<QString> m_fingerprint;
    quint64 m_generation = 0;
    core::CancelToken m_cancel;
    std::unique_ptr<QTemporaryDir> m_temporary;
};

} // namespace study
