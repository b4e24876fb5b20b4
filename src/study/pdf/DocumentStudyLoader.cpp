/*
 * Opens a study document from a local copy or, failing that, from a download, and hashes its bytes
 * for a content fingerprint. load() runs only from Idle and ends in Ready or Failed through
 * finishOpened() or an error message; reset() brings it back to Idle. Download and hashing finish
 * later through callbacks, each holding the generation it started with, and reset() raises
 * m_generation so that late results are recognised and dropped.
 */
#include "DocumentStudyLoader.h"

#include "DocumentFile.h"
#include "PdfStudyTexts.h"
#include "core/DetachedTasks.h"
#include "core/OffThread.h"
#include "core/Sha256.h"
#include "learning/SecureFetchUrl.h"

#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QTemporaryDir>

#include <unistd.h>

namespace study {

namespace loader_detail {

// Half of a SHA-256 digest is kept: 16 bytes, written as 32 hex digits. Changing this changes
// every fingerprint.
constexpr int fingerprintBytes = 16;

struct OpenedDocument
{
    std::shared_ptr<const DocumentFile> file; // set when the file could be opened
    std::shared_ptr<QPdfDocument> document; // set with the file, whatever the parse gave
    QPdfDocument::Error error = QPdfDocument::Error::FileNotFound;
};

// When the file cannot be opened, document stays null and error keeps its initial FileNotFound.
OpenedDocument openPdf(const QString &path, qint64 maxBytes)
{
    OpenedDocument opened;
    opened.file = DocumentFile::open(path, maxBytes);
    if (!opened.file)
        return opened;
    opened.document = DocumentFile::makeDocument(opened.file);
    // The document reads the very file checked above (the descriptor's own link), not whatever
    // the path names by now; it keeps its own handle, so the path may go at once.
    opened.error = opened.document->load(opened.file->descriptorPath());
    return opened;
}

// A wrong or missing password still proves the file is a PDF. Counting it as opened keeps load()
// from fetching a locked local deck again and lets finishOpened() show the password message.
bool opensAsPdf(const OpenedDocument &opened)
{
    return opened.document
        && (opened.error == QPdfDocument::Error::None || opened.error == QPdfDocument::Error::IncorrectPassword);
}

QString hexPrefix(const QByteArray &digest)
{
    return QString::fromLatin1(digest.left(fingerprintBytes).toHex());
}

// Reads the whole file from its start (pread: the document's own handle keeps its offset).
std::optional<QString> fingerprintDescriptor(int fd)
{
    core::Sha256 hash;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    off_t offset = 0;
    bool failed = false;
    for (;;) {
        // Reads up to 1 MiB at a time and moves on by what was really read, so short reads are
        // harmless. A file of 2.5 MiB takes two full reads and a half one, and the next read
        // returns 0 and ends the loop.
        const ssize_t got = ::pread(fd, buffer.data(), size_t(buffer.size()), offset);
        // A read interrupted by a signal is repeated at the same offset, since nothing was hashed.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            failed = true;
            break;
        }
        if (got == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), qsizetype(got)));
        offset += got;
    }
    const QByteArray digest = hash.result();
    // A read error gives no fingerprint at all, so a hash of only part of the file is never passed
    // on.
    if (failed || digest.isEmpty())
        return std::nullopt;
    return hexPrefix(digest);
}

// The file stays open until the hash is done, whatever happens to the document meanwhile.
std::optional<QString> fingerprintOpenFile(std::shared_ptr<const DocumentFile> file)
{
    return fingerprintDescriptor(file->descriptor());
}

// Turns a fetch failure into the learner's message; kinds without a text of their own share the
// invalid response one.
QString fetchFailure(const learning::DocumentFetch::Failure &failure)
{
    using Kind = learning::ComponentDownloadError::Kind;
    const learning::ComponentDownloadError &error = failure.error;
    switch (error.kind) {
    case Kind::Server:
        return DocumentStudyLoader::statusMessage(error.status);
    case Kind::UnsupportedURL:
        return pdf_texts::insecureURL();
    case Kind::EmptyFile:
        return pdf_texts::notAPdf();
    case Kind::File:
        return pdf_texts::notStored();
    case Kind::Transport:
        // An oversized download arrives as a transport failure, so its flag is checked before the
        // timeout and the general text.
        if (failure.tooLarge)
            return pdf_texts::tooLarge();
        if (error.transportKind == learning::ComponentDownloadError::Transport::TimedOut)
            return pdf_texts::timedOut();
        return pdf_texts::transportFailed();
    case Kind::InvalidResponse:
    case Kind::NoDownloadURL:
    case Kind::HlsRequiresAssetDownload:
    case Kind::Account:
        break;
    }
    return pdf_texts::invalidResponse();
}

} // namespace loader_detail

using namespace loader_detail;

// Decides whether setState() signals: two Ready states are equal when they hold the same document,
// two Failed ones when their messages match, and Idle or Loading by phase alone.
bool DocumentStudyLoader::State::operator==(const State &other) const
{
    if (phase != other.phase)
        return false;
    switch (phase) {
    case Phase::Ready:
        return document == other.document;
    case Phase::Failed:
        return message == other.message;
    case Phase::Idle:
    case Phase::Loading:
        break;
    }
    return true;
}

DocumentStudyLoader::DocumentStudyLoader(learning::DocumentFetch fetch, QObject *parent)
    : DocumentStudyLoader(std::move(fetch), Settings(), parent)
{ }

DocumentStudyLoader::DocumentStudyLoader(learning::DocumentFetch fetch, Settings settings, QObject *parent)
    : QObject(parent), m_fetch(std::move(fetch)), m_settings(std::move(settings))
{ }

DocumentStudyLoader::~DocumentStudyLoader()
{
    m_cancel.cancel();
}

void DocumentStudyLoader::setState(State state)
{
    if (m_state == state)
        return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

// Needed before another load(), which returns at once in any other phase than Idle.
void DocumentStudyLoader::reset()
{
    // The generation and the new token are in place before any signal, so a slot that calls load()
    // from stateChanged starts a fetch that this reset does not cancel.
    ++m_generation;
    m_cancel.cancel();
    m_cancel = core::CancelToken();
    setState(State::idle());
    if (m_fingerprint) {
        m_fingerprint.reset();
        Q_EMIT contentFingerprintChanged();
    }
}

QString DocumentStudyLoader::statusMessage(int status)
{
    switch (status) {
    case 401:
        return pdf_texts::sessionExpired();
    case 403:
        return pdf_texts::notIncluded();
    case 404:
        return pdf_texts::noLongerThere();
    default:
        return pdf_texts::otherStatus(status);
    }
}

QString DocumentStudyLoader::fingerprintData(QByteArrayView bytes)
{
    return hexPrefix(core::Sha256::hash(bytes));
}

// Applies no size limit, but returns none for a link, anything but a regular file, or a read
// error.
std::optional<QString> DocumentStudyLoader::fingerprintFile(const QString &path)
{
    const std::shared_ptr<const DocumentFile> file = DocumentFile::open(path, std::numeric_limits<qint64>::max());
    if (!file)
        return std::nullopt;
    return fingerprintDescriptor(file->descriptor());
}

// Uses the configured folder if there is one; otherwise makes a private folder on first need,
// which QTemporaryDir removes with the loader. An empty result means none could be made, and
// load() then fails with the not stored message.
QString DocumentStudyLoader::temporaryFolder()
{
    if (!m_settings.temporaryFolder.isEmpty())
        return m_settings.temporaryFolder;
    if (!m_temporary)
        m_temporary = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/varnel-documents-XXXXXX"));
    return m_temporary->isValid() ? m_temporary->path() : QString();
}

// A failed hash leaves an unset fingerprint unset: the two empty values compare equal and no
// signal is sent.
void DocumentStudyLoader::startFingerprint(std::shared_ptr<const DocumentFile> file, quint64 generation)
{
    core::startDetached(this, core::offThread(fingerprintOpenFile, std::move(file)),
        [generation](DocumentStudyLoader *loader, std::optional<QString> fingerprint) {
            // A fingerprint of a load that was reset since belongs to no document shown now.
            if (loader->m_generation != generation || loader->m_fingerprint == fingerprint)
                return;
            loader->m_fingerprint = std::move(fingerprint);
            Q_EMIT loader->contentFingerprintChanged();
        });
}

void DocumentStudyLoader::load(std::optional<QUrl> localFile, std::optional<QUrl> remoteURL)
{
    if (m_state.phase != Phase::Idle)
        return;
    setState(State::loading());
    const quint64 generation = m_generation;

    if (localFile && localFile->isLocalFile()) {
        OpenedDocument opened = openPdf(localFile->toLocalFile(), m_settings.maxDocumentBytes);
        // A local copy that is missing, too large or not a PDF is no failure yet; control falls
        // through to the remote address.
        if (opensAsPdf(opened)) {
            finishOpened(opened, generation);
            return;
        }
    }
    if (!remoteURL || remoteURL->isEmpty()) {
        setState(State::failed(pdf_texts::noURL()));
        return;
    }
    if (!learning::isSecureFetchURL(*remoteURL)) {
        setState(State::failed(pdf_texts::insecureURL()));
        return;
    }
    const QString folder = temporaryFolder();
    if (folder.isEmpty()) {
        setState(State::failed(pdf_texts::notStored()));
        return;
    }

    learning::DocumentFetch::Limits limits;
    limits.idleTimeout = m_settings.idleTimeout;
    limits.maxBytes = m_settings.maxDocumentBytes;
    limits.maxRedirects = m_settings.maxRedirects;
    core::startDetached(this, m_fetch.fetch(*remoteURL, folder, limits, m_cancel),
        [generation](DocumentStudyLoader *loader, core::Result<QString, learning::DocumentFetch::Failure> fetched) {
            // The generation is compared before the result is used, since a download may complete
            // although its token was cancelled.
            if (generation != loader->m_generation) {
                // Reset since: this body belongs to no document shown now, and its failure (a
                // cancelled fetch included) is nobody's.
                if (fetched)
                    QFile::remove(fetched.value());
                return;
            }
            if (!fetched)
                loader->setState(State::failed(fetchFailure(fetched.error())));
            else
                loader->openDownloaded(fetched.value(), generation);
        });
}

void DocumentStudyLoader::openDownloaded(const QString &path, quint64 generation)
{
    OpenedDocument opened = openPdf(path, m_settings.maxDocumentBytes);
    // Removed whether or not it parsed. Unlinking takes away only the name; the open descriptor
    // still reaches the bytes, so hashing can go on.
    QFile::remove(path);
    if (!opensAsPdf(opened)) {
        setState(State::failed(pdf_texts::notAPdf()));
        return;
    }
    finishOpened(opened, generation);
}

// Common end of the local and the downloaded path. It takes opened by reference and moves the
// document out, so the caller must not use it afterwards.
void DocumentStudyLoader::finishOpened(OpenedDocument &opened, quint64 generation)
{
    // Hashing starts before the lock is looked at: a locked deck is fingerprinted too.
    startFingerprint(opened.file, generation);
    // The lock is tested before the page count, so that a locked deck gets the password message
    // and not the one about missing pages.
    if (opened.error == QPdfDocument::Error::IncorrectPassword)
        setState(State::failed(pdf_texts::passwordProtected()));
    else if (opened.document->pageCount() < 1)
        setState(State::failed(pdf_texts::noPages()));
    else
        setState(State::ready(std::move(opened.document)));
}

} // namespace study
