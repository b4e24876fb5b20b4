// The document loader against real PDFs made at test time and the in-process HTTPS server standing
// in for the platform and its storage.

#include "study/pdf/DocumentStudyLoader.h"

#include "study/pdf/PdfStudyTexts.h"
#include "support/FixedTokenSource.h"
#include "support/MissingPeer.h"
#include "support/PlatformFileServer.h"
#include "support/Settle.h"
#include "support/TestPdf.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using study::DocumentStudyLoader;
using Phase = study::DocumentStudyLoader::Phase;
using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("access-token-1");

// The expected fingerprint, worked out without the loader's own functions: the first 16 bytes of
// the SHA-256 digest as 32 lowercase hex digits.
QString sha256Prefix(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).left(16).toHex());
}

// The server, the session and helpers such as platform() and storage() come from the
// PlatformFileServer base.
class DocumentStudyLoaderTest : public ::testing::Test, protected test::PlatformFileServer
{
protected:
    // A loader whose fetch takes the learner's token from `source` (none: the learner has none).
    std::unique_ptr<DocumentStudyLoader> makeLoader(
        DocumentStudyLoader::Settings settings = {}, std::optional<account::AccessTokenSource *> source = {})
    {
        // Unless a test names a folder, downloads go below the test's own directory, where
        // leftovers can be looked for.
        if (settings.temporaryFolder.isEmpty())
            settings.temporaryFolder = downloads();
        // The optional separates two kinds of nothing: no argument means the fixture's tokens,
        // while a null pointer is passed on and stands for a learner without a token.
        const learning::DocumentFetch fetch(&session, source.value_or(&tokens), bearerRule());
        return std::make_unique<DocumentStudyLoader>(fetch, settings);
    }

    QString downloads() const { return base.filePath(QStringLiteral("downloads")); }

    // Serves `body` at `path`, noting the Authorization header of every request.
    void serve(const std::string &path, std::string body, std::string type = "application/pdf")
    {
        // The handler outlives this call and runs on the server's side, so it holds its own copies
        // of the body and type.
        record(path,
            [body, type](const httplib::Request &, httplib::Response &response) { response.set_content(body, type); });
    }

    // Waits only for the end of Loading, so true can mean Ready, Failed or Idle; callers check the
    // phase themselves. False means 20 seconds have passed.
    static bool settle(DocumentStudyLoader &loader)
    {
        return QTest::qWaitFor([&] { return loader.state().phase != Phase::Loading; }, 20000);
    }
    // The fingerprint arrives apart from the state: a Ready document may not have one yet, and a
    // Failed one may still get it.
    static bool fingerprinted(DocumentStudyLoader &loader)
    {
        return QTest::qWaitFor([&] { return loader.contentFingerprint().has_value(); }, 20000);
    }

    // Runs the event loop until every fetch and fingerprint the loaders started has ended and its
    // result has met its loader (or found it gone).
    static bool fetchesEnded() { return test::waitForDetachedWork(); }

    // Hidden files are listed too, so a partial file with a leading dot is not missed. A folder
    // that does not exist also gives an empty list.
    QStringList downloadedFiles() const
    {
        return QDir(downloads()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QString writePdf(const QString &name, int pages)
    {
        const QString path = base.filePath(name);
        // An EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(test::TestPdf::write(path, pages));
        return path;
    }

    // Removed with its contents when the fixture goes. The loaders are locals of the tests and are
    // gone by then.
    QTemporaryDir base;
    test::FixedTokenSource tokens {token};
};

TEST_F(DocumentStudyLoaderTest, DownloadedFileOpensAtOnceAndIsFingerprintedOffTheGuiThread)
{
    const QString path = writePdf(QStringLiteral("deck.pdf"), 3);
    auto loader = makeLoader();
    QSignalSpy states(loader.get(), &DocumentStudyLoader::stateChanged);
    // Both addresses are given and the local file wins; the request count of 0 at the end shows
    // that the remote one was not touched.
    loader->load(QUrl::fromLocalFile(path), platform(QStringLiteral("/never.pdf")));
    // No event loop has run since load(), so a local file must be opened within the call itself.
    ASSERT_EQ(loader->state().phase, Phase::Ready);
    ASSERT_TRUE(loader->state().document);
    EXPECT_EQ(loader->state().document->pageCount(), 3);
    EXPECT_EQ(states.count(), 2); // loading, ready
    EXPECT_FALSE(loader->contentFingerprint()); // published later, from the thread pool
    ASSERT_TRUE(fingerprinted(*loader));
    // Compared with a digest taken straight from the file, so the fingerprint covers the raw bytes
    // and not the parsed document.
    EXPECT_EQ(*loader->contentFingerprint(), sha256Prefix(readAll(path)));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(*loader->contentFingerprint()).hasMatch());
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(DocumentStudyLoaderTest, LoadOnlyActsFromIdle)
{
    const QByteArray pdf = test::TestPdf::bytes(2);
    serve("/deck.pdf", pdf.toStdString());
    auto loader = makeLoader();
    loader->load(std::nullopt, platform(QStringLiteral("/deck.pdf")));
    ASSERT_EQ(loader->state().phase, Phase::Loading);
    // The single request counted below shows that this call started no second fetch.
    loader->load(std::nullopt, platform(QStringLiteral("/deck.pdf"))); // under way: nothing
    ASSERT_TRUE(settle(*loader));
    ASSERT_EQ(loader->state().phase, Phase::Ready);
    const auto document = loader->state().document;
    loader->load(std::nullopt, platform(QStringLiteral("/deck.pdf"))); // ready: nothing
    // The very same document is kept, so a view that shows it is not disturbed by a repeated load.
    EXPECT_EQ(loader->state().document, document);
    EXPECT_EQ(server.requestCount(), 1);

    // Try Again: the caller's reset makes the next load fetch again.
    loader->reset();
    // A reset drops the fingerprint along with the state; otherwise the old one could be taken for
    // that of the next document.
    EXPECT_EQ(loader->state().phase, Phase::Idle);
    EXPECT_FALSE(loader->contentFingerprint());
    loader->load(std::nullopt, platform(QStringLiteral("/deck.pdf")));
    ASSERT_TRUE(settle(*loader));
    EXPECT_EQ(loader->state().phase, Phase::Ready);
    // A new document, together with the second request, shows that nothing was reused from the
    // first load.
    EXPECT_NE(loader->state().document, document);
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(DocumentStudyLoaderTest, SameBytesGiveTheSameFingerprintFromFileOrNetwork)
{
    const QString path = writePdf(QStringLiteral("deck.pdf"), 4);
    const QByteArray bytes = readAll(path);
    serve("/deck.pdf", bytes.toStdString());
    // A downloaded file that is not a PDF leads to the download; no sentence about the file.
    const QString html = base.filePath(QStringLiteral("not-a-pdf.pdf"));
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A sign-in page saved under a .pdf name: the file exists and can be read but does not parse
    // as a PDF.
    file.write("<!doctype html><html><body>Sign in</body></html>");
    file.close();

    auto remote = makeLoader();
    // The unreadable file must lead on to the remote address and not end the load.
    remote->load(QUrl::fromLocalFile(html), platform(QStringLiteral("/deck.pdf")));
    ASSERT_TRUE(settle(*remote));
    ASSERT_EQ(remote->state().phase, Phase::Ready) << remote->state().message.toStdString();
    ASSERT_TRUE(fingerprinted(*remote));

    auto local = makeLoader();
    // No remote address is given, so this fingerprint can only come from the file.
    local->load(QUrl::fromLocalFile(path), std::nullopt);
    ASSERT_TRUE(fingerprinted(*local));
    // The fingerprint must not depend on the way the bytes came, so that one deck is recognised as
    // the same from disk and from the network.
    EXPECT_EQ(remote->contentFingerprint(), local->contentFingerprint());
    EXPECT_EQ(*remote->contentFingerprint(), DocumentStudyLoader::fingerprintData(bytes));
    EXPECT_EQ(DocumentStudyLoader::fingerprintFile(path), DocumentStudyLoader::fingerprintData(bytes));
    // The temporary download is gone once opened.
    EXPECT_TRUE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// A file of several read-sized pieces, its length off any block boundary: the fingerprint is the
// start of the digest sha256sum gives.
TEST_F(DocumentStudyLoaderTest, FileFingerprintIsTheStartOfSha256sumsDigest)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sha256sum")).isEmpty())
        VARNEL_MISSING_PEER("sha256sum is not installed (coreutils)");
    const QString path = base.filePath(QStringLiteral("pieces.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray bytes;
    // Grows to at least 2.5 MiB and 3 bytes (5 << 19 is 2,621,440). The numbers differ all along
    // the file, so a piece that is skipped, repeated or swapped while reading would change the
    // digest.
    for (int i = 0; bytes.size() < (5 << 19) + 3; ++i)
        bytes += QByteArray::number(i * 7919) + ' ';
    ASSERT_EQ(file.write(bytes), bytes.size());
    // Closing flushes the last bytes to disk, which must happen before another process reads the
    // file.
    file.close();
    QProcess peer;
    // The "--" ends the options, so the path cannot be taken for one.
    peer.start(QStringLiteral("sha256sum"), {QStringLiteral("--"), path});
    ASSERT_TRUE(peer.waitForFinished(60000));
    ASSERT_EQ(peer.exitCode(), 0);
    // The output begins with the digest in 64 hex digits; the first 32 stand for its first 16
    // bytes, the length of a fingerprint.
    const QString expected = QString::fromLatin1(peer.readAllStandardOutput().left(32));
    EXPECT_EQ(DocumentStudyLoader::fingerprintFile(path), expected);
    EXPECT_EQ(DocumentStudyLoader::fingerprintData(bytes), expected);
}

TEST_F(DocumentStudyLoaderTest, StatusSentences)
{
    struct Case
    {
        int status;
        QString sentence;
    };
    // 401, 403 and 404 have sentences of their own; 500 and 418 show that other codes share one
    // that names the number.
    const std::vector<Case> cases {
        {401, QStringLiteral("Your Varnel session has expired. Sign in again to open this document.")},
        {403, QStringLiteral("This document is not included in your current access.")},
        {404, QStringLiteral("Varnel no longer has this document at the supplied address.")},
        {500, QStringLiteral("The document returned HTTP 500.")},
        {418, QStringLiteral("The document returned HTTP 418.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        // The sentence is checked first on its own and then through a whole load, so a failure
        // tells whether the wording or the way to it is wrong.
        EXPECT_EQ(DocumentStudyLoader::statusMessage(c.status), c.sentence);
        const std::string path = "/status-" + std::to_string(c.status);
        server.get(path, server.status(c.status, "no"));
        auto loader = makeLoader();
        loader->load(std::nullopt, platform(QString::fromStdString(path)));
        ASSERT_TRUE(settle(*loader));
        EXPECT_EQ(loader->state(), DocumentStudyLoader::State::failed(c.sentence));
    }
}

TEST_F(DocumentStudyLoaderTest, AddressesThatAreNotSecureAreRefusedWithoutARequest)
{
    struct Case
    {
        std::optional<QUrl> remote;
        QString sentence;
    };
    // A missing address has its own sentence. The others fail for plain http even on localhost,
    // for https without a host, and for a file address given as the remote one.
    const std::vector<Case> cases {
        {std::nullopt, QStringLiteral("Varnel did not provide a URL for this document.")},
        {QUrl(QStringLiteral("http://localhost/deck.pdf")),
            QStringLiteral("This document does not have a secure HTTPS URL.")},
        {QUrl(QStringLiteral("https:///deck.pdf")), QStringLiteral("This document does not have a secure HTTPS URL.")},
        {QUrl(QStringLiteral("file:///etc/passwd")), QStringLiteral("This document does not have a secure HTTPS URL.")},
    };
    for (const Case &c : cases) {
        auto loader = makeLoader();
        loader->load(std::nullopt, c.remote);
        // Checked straight after load(): the refusal comes within the call, before any fetch
        // starts.
        EXPECT_EQ(loader->state(), DocumentStudyLoader::State::failed(c.sentence));
    }
    EXPECT_EQ(server.requestCount(), 0);

    // The scheme is compared without regard to case.
    serve("/deck.pdf", test::TestPdf::bytes(1).toStdString());
    auto loader = makeLoader();
    loader->load(std::nullopt, QUrl(QStringLiteral("HTTPS://localhost:%1/deck.pdf").arg(server.port())));
    ASSERT_TRUE(settle(*loader));
    EXPECT_EQ(loader->state().phase, Phase::Ready);
}

TEST_F(DocumentStudyLoaderTest, TokenRidesOnlyToThePlatformHostHopByHop)
{
    const std::string pdf = test::TestPdf::bytes(1).toStdString();
    // Both paths note their requests, so each hop leaves one entry, and a request without the
    // header leaves an empty one.
    serve("/files/deck.pdf", pdf);
    // The platform redirects to storage with a signed address: that hop gets no token.
    record("/api/deck.pdf",
        server.redirect(storage(QStringLiteral("/files/deck.pdf?X-Amz-Signature=abc")).toString().toStdString()));

    auto loader = makeLoader();
    loader->load(std::nullopt, platform(QStringLiteral("/api/deck.pdf")));
    ASSERT_TRUE(settle(*loader));
    ASSERT_EQ(loader->state().phase, Phase::Ready) << loader->state().message.toStdString();
    // The first entry is the platform's hop with the token, the second the storage hop without it.
    // Taking the entries also empties the list, so the check at the end sees only the two loads
    // that follow.
    EXPECT_EQ(takeAuthorizations(), (std::vector<std::string> {"Bearer access-token-1", ""}));

    // Straight to storage with a token, and to the platform without one: no header.
    for (const auto &[url, withToken] :
        std::vector<std::pair<QUrl, bool>> {
            {storage(QStringLiteral("/files/deck.pdf")), true}, {platform(QStringLiteral("/files/deck.pdf")), false}}) {
        // Here the null pointer means that the learner has no token, which differs from leaving
        // the argument out.
        auto other = makeLoader({}, withToken ? &tokens : nullptr);
        other->load(std::nullopt, url);
        ASSERT_TRUE(settle(*other));
        EXPECT_EQ(other->state().phase, Phase::Ready);
    }
    // Storage gets no token even when there is one, and without a token the platform gets no
    // header at all.
    EXPECT_EQ(authorizations(), (std::vector<std::string> {"", ""}));
}

TEST_F(DocumentStudyLoaderTest, RedirectsToPlainHttpOrInCirclesFailWithOurSentences)
{
    // The first address is https, so this fails only if the target of a redirect is checked as
    // well.
    server.get("/to-http", server.redirect("http://localhost/deck.pdf"));
    // Redirects to itself over https, so the address check lets each hop pass and the circle has
    // to be ended in another way.
    server.get("/loop", server.redirect(storage(QStringLiteral("/loop")).toString().toStdString()));
    struct Case
    {
        QString path;
        QString sentence;
    };
    for (const Case &c : std::vector<Case> {{QStringLiteral("/to-http"), study::pdf_texts::insecureURL()},
             {QStringLiteral("/loop"), study::pdf_texts::invalidResponse()}}) {
        auto loader = makeLoader();
        loader->load(std::nullopt, platform(c.path));
        ASSERT_TRUE(settle(*loader));
        EXPECT_EQ(loader->state(), DocumentStudyLoader::State::failed(c.sentence));
    }
}

TEST_F(DocumentStudyLoaderTest, BadBodiesEndWithAClearSentenceThatNamesNoAddress)
{
    const QByteArray pdf = test::TestPdf::bytes(3);
    server.get("/html", server.status(200, "<!doctype html><title>Sign in</title>", {}, "text/html"));
    server.get("/empty", server.status(200, "", {}, "application/pdf"));
    server.get("/zero-pages", server.status(200, test::TestPdf::zeroPageBytes().toStdString(), {}, "application/pdf"));
    // Declares the full size but sends half, so the transfer itself fails and no attempt at
    // reading a PDF is reported.
    server.get("/dropped", server.droppedBody(pdf.left(pdf.size() / 2).toStdString(), size_t(pdf.size())));
    // Here the transfer is complete and only the content is cut short, so the sentence is about
    // the PDF and not about the connection.
    server.get("/cut", server.status(200, pdf.left(400).toStdString(), {}, "application/pdf"));
    // One TiB without a declared length, so the limit can only be noticed by counting the bytes as
    // they arrive.
    server.get("/endless", server.hugeBody(uint64_t(1) << 40, test::HttpsTestServer::Framing::Chunked));
    // The same size announced in the header, which allows a refusal before the body comes.
    server.get("/declared-huge", server.hugeBody(uint64_t(1) << 40, test::HttpsTestServer::Framing::Length));
    server.get("/stall", server.stalled());

    // Only the stalled line waits out its idle time, shortened so the test need not wait a minute;
    // a body that merely arrives late on a busy machine keeps the real one.
    const std::chrono::milliseconds usual = DocumentStudyLoader::Settings().idleTimeout;
    struct Case
    {
        QString path;
        QString sentence;
        std::chrono::milliseconds idleTimeout;
    };
    const std::vector<Case> cases {
        {QStringLiteral("/html"), QStringLiteral("This file could not be read as a PDF."), usual},
        {QStringLiteral("/empty"), QStringLiteral("This file could not be read as a PDF."), usual},
        {QStringLiteral("/zero-pages"), QStringLiteral("This document has no pages."), usual},
        {QStringLiteral("/dropped"), study::pdf_texts::transportFailed(), usual},
        {QStringLiteral("/cut"), QStringLiteral("This file could not be read as a PDF."), usual},
        {QStringLiteral("/endless"), QStringLiteral("This document is too large to open here."), usual},
        {QStringLiteral("/declared-huge"), QStringLiteral("This document is too large to open here."), usual},
        {QStringLiteral("/stall"), study::pdf_texts::timedOut(), 500ms},
    };
    DocumentStudyLoader::Settings settings;
    // 4 MiB, far below the TiB of the two huge bodies, so they end soon and write little to disk.
    settings.maxDocumentBytes = 4 << 20;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Set anew for each case, because the settings object is shared by the whole loop.
        settings.idleTimeout = c.idleTimeout;
        auto loader = makeLoader(settings);
        // The query stands for a signature that must not reach the learner's screen; the checks
        // below look for it and for the host in the message.
        loader->load(std::nullopt, platform(c.path + QStringLiteral("?X-Amz-Signature=secret")));
        ASSERT_TRUE(settle(*loader));
        EXPECT_EQ(loader->state(), DocumentStudyLoader::State::failed(c.sentence));
        EXPECT_FALSE(loader->state().message.contains(QStringLiteral("secret")));
        EXPECT_FALSE(loader->state().message.contains(QStringLiteral("localhost")));
    }
    // Looked at after the last case, so it covers partial files left by any of these failures.
    EXPECT_TRUE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(DocumentStudyLoaderTest, LockedDeckFailsAndIsStillFingerprinted)
{
    if (!test::TestPdf::qpdfAvailable())
        VARNEL_MISSING_PEER("qpdf is not installed (apt-get install qpdf): no locked PDF can be made");
    const QString plain = writePdf(QStringLiteral("plain.pdf"), 2);
    const QString locked = base.filePath(QStringLiteral("locked.pdf"));
    QString error;
    ASSERT_TRUE(test::TestPdf::lock(plain, locked, QStringLiteral("pw"), &error)) << error.toStdString();
    const QByteArray bytes = readAll(locked);
    serve("/locked.pdf", bytes.toStdString());

    // The same locked bytes come once from disk and once over the network; both ways must end in
    // the same sentence and the same fingerprint.
    for (const bool fromFile : {true, false}) {
        auto loader = makeLoader();
        if (fromFile)
            loader->load(QUrl::fromLocalFile(locked), std::nullopt);
        else
            loader->load(std::nullopt, platform(QStringLiteral("/locked.pdf")));
        ASSERT_TRUE(settle(*loader));
        // A locked file is a final answer: with no remote address the local case must not go on
        // and end in the sentence about a missing URL.
        EXPECT_EQ(loader->state(),
            DocumentStudyLoader::State::failed(
                QStringLiteral("This document is password protected and cannot be opened here.")));
        // The digest is taken over the bytes as they are, so it needs neither the password nor an
        // opened document.
        ASSERT_TRUE(fingerprinted(*loader));
        EXPECT_EQ(*loader->contentFingerprint(), sha256Prefix(bytes));
    }
}

TEST_F(DocumentStudyLoaderTest, SupersededLoadChangesNothing)
{
    // A fetch that never answers is replaced by the downloaded file of the next component.
    server.get("/stall", server.stalled());
    const QString path = writePdf(QStringLiteral("next.pdf"), 2);
    auto loader = makeLoader();
    loader->load(std::nullopt, platform(QStringLiteral("/stall")));
    // Makes sure that the fetch has reached the server; a reset before that would not test a
    // request under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 10000));
    loader->reset();
    loader->load(QUrl::fromLocalFile(path), std::nullopt);
    ASSERT_EQ(loader->state().phase, Phase::Ready);
    const auto document = loader->state().document;
    ASSERT_TRUE(fingerprinted(*loader));
    // Kept for the end of the test too, where the second loader opens the same file and must
    // arrive at the same value.
    const QString fingerprint = *loader->contentFingerprint();
    // The cancelled fetch ends meanwhile; it neither fails nor replaces the new document.
    ASSERT_TRUE(fetchesEnded());
    // Compares phase and document together, so neither a late failure nor another document goes
    // unnoticed.
    EXPECT_EQ(loader->state(), DocumentStudyLoader::State::ready(document));
    EXPECT_EQ(loader->contentFingerprint(), fingerprint);

    // A slow download of another deck finishes after the reset: its document and fingerprint
    // are dropped.
    const QByteArray slow = test::TestPdf::bytes(5);
    // The body comes in two parts with 300 ms between them, so the download would end well after
    // the new file has been opened.
    server.get("/slow", server.slowBody({slow.left(1000).toStdString(), slow.mid(1000).toStdString()}, 300ms));
    auto second = makeLoader();
    second->load(std::nullopt, platform(QStringLiteral("/slow")));
    // Directly after load(), with no event loop in between, so this covers a reset at the earliest
    // moment.
    second->reset();
    second->load(QUrl::fromLocalFile(path), std::nullopt);
    const auto kept = second->state().document;
    ASSERT_TRUE(fetchesEnded());
    EXPECT_EQ(second->state(), DocumentStudyLoader::State::ready(kept));
    ASSERT_TRUE(fingerprinted(*second));
    // The slow deck has five pages and other bytes, so its fingerprint arriving late would show
    // here.
    EXPECT_EQ(*second->contentFingerprint(), fingerprint);
}

TEST_F(DocumentStudyLoaderTest, LocalFileThatIsNotARegularFileIsNotRead)
{
    // A FIFO would block the GUI thread; a link could point anywhere. Both fall through to the
    // remote address, which is missing here.
    const QString fifo = base.filePath(QStringLiteral("fifo.pdf"));
    // Opening a FIFO for reading blocks until someone writes, and nobody does here, so a loader
    // that opened it would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString target = writePdf(QStringLiteral("target.pdf"), 1);
    const QString link = base.filePath(QStringLiteral("link.pdf"));
    // The target is a good PDF, so the link is refused for being a link and not for its content.
    ASSERT_TRUE(QFile::link(target, link));
    for (const QString &path : {fifo, link}) {
        auto loader = makeLoader();
        loader->load(QUrl::fromLocalFile(path), std::nullopt);
        // No address is left to try, so the load ends within the call in the sentence for a
        // missing URL.
        EXPECT_EQ(loader->state(), DocumentStudyLoader::State::failed(study::pdf_texts::noURL()));
    }
}

} // namespace

namespace {

TEST_F(DocumentStudyLoaderTest, ALoaderThatGoesMidFetchLeavesNothingBehind)
{
    // Pins the default that the other tests rely on when they leave the idle time alone.
    EXPECT_EQ(DocumentStudyLoader::Settings().idleTimeout, std::chrono::milliseconds(60000));
    const QByteArray slow = test::TestPdf::bytes(3);
    server.get("/slow", server.slowBody({slow.left(500).toStdString(), slow.mid(500).toStdString()}, 400ms));
    {
        auto loader = makeLoader();
        loader->load(std::nullopt, platform(QStringLiteral("/slow")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount() == 1; }, 10000));
        // Mid-fetch: the head has come and the partial file is open (the chunks come 400 ms apart).
        ASSERT_TRUE(QTest::qWaitFor([&] { return !downloadedFiles().isEmpty(); }, 10000));
    }
    ASSERT_TRUE(fetchesEnded()); // the cancelled fetch ends and removes its partial file
    // Meaningful only because a partial file was seen before; an empty folder alone could mean
    // that nothing was ever written.
    EXPECT_TRUE(QDir(downloads()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace

namespace {

TEST_F(DocumentStudyLoaderTest, DamagedFilesNeverCrashAndEndInASentenceOrADocument)
{
    // Cut at many lengths and with bytes overwritten: each load ends Ready (QtPdf repairs what it
    // can) or Failed with one of the loader's sentences; every ready document renders its pages.
    const QByteArray pdf = test::TestPdf::bytes(4);
    // The sentence for a missing URL belongs here, since a file that cannot be read as a PDF leads
    // on to the remote address, and none is given.
    const QStringList sentences {study::pdf_texts::notAPdf(), study::pdf_texts::noPages(),
        study::pdf_texts::passwordProtected(), study::pdf_texts::noURL()};
    std::vector<QByteArray> damaged;
    // Starts with an empty file and stops short of the full length. For 2300 bytes the step is
    // 100, giving 23 cuts from 0 to 2200. The minimum of 1 keeps the loop moving should the PDF be
    // shorter than 23 bytes.
    for (qsizetype length = 0; length < pdf.size(); length += std::max<qsizetype>(1, pdf.size() / 23))
        damaged.push_back(pdf.left(length));
    for (int seed = 1; seed <= 20; ++seed) {
        QByteArray bytes = pdf;
        // Places and values follow from seed and i alone, so a failure comes back on each run. The
        // remainder keeps the place inside the file and the mask keeps the low eight bits: seed 20
        // with i 7 gives 739, stored as 227.
        for (int i = 0; i < 8; ++i)
            bytes[(seed * 7919 + i * 104729) % bytes.size()] = char((seed * 31 + i * 17) & 0xFF);
        damaged.push_back(bytes);
    }
    int index = 0;
    for (const QByteArray &bytes : damaged) {
        const QString path = base.filePath(QStringLiteral("damaged-%1.pdf").arg(index++));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        auto loader = makeLoader();
        // A local file without a remote address is settled within the call, so the state can be
        // read at once.
        loader->load(QUrl::fromLocalFile(path), std::nullopt);
        const DocumentStudyLoader::State state = loader->state();
        if (state.phase == Phase::Ready) {
            // The pictures are not looked at; drawing each page is what would bring out a crash in
            // a repaired document.
            for (int page = 0; page < state.document->pageCount(); ++page)
                state.document->render(page, QSize(60, 80));
        } else {
            EXPECT_EQ(state.phase, Phase::Failed);
            // The loader's own wording is required, so no raw text from the PDF library may reach
            // the learner.
            EXPECT_TRUE(sentences.contains(state.message)) << state.message.toStdString();
        }
    }
}

} // namespace
