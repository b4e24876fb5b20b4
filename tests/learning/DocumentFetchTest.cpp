// The study document fetch against the in-process HTTPS server standing in for the platform and
// its storage. The learner's token comes from a source that stands in for the session store.

#include "learning/DocumentFetch.h"

#include "support/Await.h"
#include "support/FixedTokenSource.h"
#include "support/PlatformFileServer.h"
#include "support/TestPdf.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using learning::ComponentDownloadError;
using learning::DocumentFetch;

namespace {

// The first token the source hands out. The expected headers below spell it out as "Bearer
// access-token-1", so both must change together.
const QString fetchToken = QStringLiteral("access-token-1");

// The base class supplies the server, its addresses and the log of Authorization headers; this
// fixture adds a folder and a token source. Each takeAuthorizations() call is expected to return
// just the requests since the previous call, so the calls split a test into stages and their order
// matters.
class DocumentFetchTest : public ::testing::Test, protected test::PlatformFileServer
{
protected:
    QString folder() const { return base.filePath(QStringLiteral("documents")); }

    // Builds a new DocumentFetch for each call and waits for its result, so the object outlives
    // the fetch. A renewed token that carries over to the next fetch of a test therefore lives in
    // the token source. A null source means no token at all.
    core::Result<QString, DocumentFetch::Failure> fetch(
        const QUrl &url, account::AccessTokenSource *source, DocumentFetch::Limits limits = {})
    {
        const DocumentFetch documents(&session, source, bearerRule());
        return test::await(documents.fetch(url, folder(), limits, {}));
    }

    // Hidden files count too, so a partial download under a hidden name would be noticed. A folder
    // that was never created also gives an empty list.
    QStringList leftovers() const
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir base;
    test::FixedTokenSource tokens {fetchToken};
};

TEST_F(DocumentFetchTest, TheTokenRidesToThePlatformHopByHopAndNeverToStorage)
{
    const QByteArray pdf = test::TestPdf::bytes(1);
    // Handlers are registered by path alone. This one is read through the storage and the platform
    // address below, so the host in the address is what differs between those fetches.
    record("/files/deck.pdf", server.status(200, pdf.toStdString(), {}, "application/pdf"));
    // The platform redirects to storage with a signed address: that hop gets no token.
    record("/api/deck.pdf",
        server.redirect(storage(QStringLiteral("/files/deck.pdf?X-Amz-Signature=abc")).toString().toStdString()));

    const auto fetched = fetch(platform(QStringLiteral("/api/deck.pdf")), &tokens);
    ASSERT_TRUE(fetched.ok()) << fetched.error().error.message().toStdString();
    EXPECT_EQ(readAll(fetched.value()), pdf);
    // One entry per request in order: the platform hop with the token, then the storage hop, where
    // the empty string stands for no header.
    EXPECT_EQ(takeAuthorizations(), (std::vector<std::string> {"Bearer access-token-1", ""}));

    // Straight to storage with a token, and to the platform without a source: no header.
    for (const auto &[url, source] : std::vector<std::pair<QUrl, account::AccessTokenSource *>> {
             {storage(QStringLiteral("/files/deck.pdf")), &tokens},
             {platform(QStringLiteral("/files/deck.pdf")), nullptr}}) {
        const auto plain = fetch(url, source);
        ASSERT_TRUE(plain.ok());
        EXPECT_EQ(readAll(plain.value()), pdf);
    }
    EXPECT_EQ(takeAuthorizations(), (std::vector<std::string> {"", ""}));
    EXPECT_TRUE(tokens.rejections().isEmpty());
}

TEST_F(DocumentFetchTest, ARefusedTokenIsRenewedOnceAndTheFetchStartsAgainFromTheFirstAddress)
{
    const QByteArray pdf = test::TestPdf::bytes(2);
    record("/files/deck.pdf", server.status(200, pdf.toStdString(), {}, "application/pdf"));
    const std::string toStorage
        = storage(QStringLiteral("/files/deck.pdf?X-Amz-Signature=abc")).toString().toStdString();
    // Refuses every token but the renewed one, so the redirect is reached on the second attempt at
    // the earliest.
    record("/api/deck.pdf", [toStorage](const httplib::Request &request, httplib::Response &response) {
        if (request.get_header_value("Authorization") != "Bearer renewed-token") {
            response.status = 401;
            return;
        }
        response.set_redirect(toStorage, 302);
    });
    tokens.setRenewed(QStringLiteral("renewed-token"));
    const auto fetched = fetch(platform(QStringLiteral("/api/deck.pdf")), &tokens);
    ASSERT_TRUE(fetched.ok()) << fetched.error().error.message().toStdString();
    EXPECT_EQ(readAll(fetched.value()), pdf);
    EXPECT_EQ(tokens.rejections(), QStringList {fetchToken});
    // Three requests: the refused one, the same platform address again with the new token, then
    // storage without a header.
    EXPECT_EQ(takeAuthorizations(), (std::vector<std::string> {"Bearer access-token-1", "Bearer renewed-token", ""}));

    // Refused again after the renewal: the 401 stands and nothing renews a second time.
    tokens.setRenewed(QStringLiteral("also-refused"));
    record("/api/refused.pdf", server.status(401, "{}"));
    const auto refused = fetch(platform(QStringLiteral("/api/refused.pdf")), &tokens);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().error, ComponentDownloadError::server(401));
    // The list keeps growing across fetches: the first entry is from the fetch above. The refusal
    // of "also-refused" is not reported to the source, which is what stops a second renewal.
    EXPECT_EQ(tokens.rejections(), (QStringList {fetchToken, QStringLiteral("renewed-token")}));
    // The first request already carries the token renewed by the earlier fetch.
    EXPECT_EQ(takeAuthorizations(), (std::vector<std::string> {"Bearer renewed-token", "Bearer also-refused"}));

    // A 401 from a host the token never went to is not the token's fault: no renewal.
    record("/storage/refused.pdf", server.status(401, "{}"));
    const auto storageRefused = fetch(storage(QStringLiteral("/storage/refused.pdf")), &tokens);
    ASSERT_FALSE(storageRefused.ok());
    EXPECT_EQ(storageRefused.error().error, ComponentDownloadError::server(401));
    // Still the two rejections from before.
    EXPECT_EQ(tokens.rejections().size(), 2);
    EXPECT_EQ(takeAuthorizations(), (std::vector<std::string> {""}));
    EXPECT_EQ(leftovers().size(), 1); // the fetched body, which its caller deletes
}

TEST_F(DocumentFetchTest, ASignedOutLearnerFetchesWithoutATokenAndARefusalIsNotRenewed)
{
    test::FixedTokenSource signedOut(std::nullopt);
    const QByteArray pdf = test::TestPdf::bytes(1);
    record("/files/public.pdf", server.status(200, pdf.toStdString(), {}, "application/pdf"));
    const auto fetched = fetch(platform(QStringLiteral("/files/public.pdf")), &signedOut);
    ASSERT_TRUE(fetched.ok());
    EXPECT_EQ(readAll(fetched.value()), pdf);

    record("/api/private.pdf", server.status(401, "{}"));
    const auto refused = fetch(platform(QStringLiteral("/api/private.pdf")), &signedOut);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().error, ComponentDownloadError::server(401));
    // With no token sent there is nothing to reject, so the 401 goes straight to the caller after
    // a single request.
    EXPECT_TRUE(signedOut.rejections().isEmpty());
    EXPECT_EQ(takeAuthorizations(), (std::vector<std::string> {"", ""}));
}

TEST_F(DocumentFetchTest, ABodyAboveTheCapEndsTheFetchAsTooLargeAndLeavesNothing)
{
    // The first body announces its size of 1 TiB in the header; the chunked one announces none, so
    // its excess shows only while the bytes are counted.
    server.get("/declared-huge", server.hugeBody(uint64_t(1) << 40, test::HttpsTestServer::Framing::Length));
    server.get("/endless", server.hugeBody(uint64_t(1) << 40, test::HttpsTestServer::Framing::Chunked));
    DocumentFetch::Limits limits;
    // 4 << 20 is 4,194,304 bytes, far below both bodies.
    limits.maxBytes = 4 << 20;
    for (const QString &path : {QStringLiteral("/declared-huge"), QStringLiteral("/endless")}) {
        SCOPED_TRACE(path.toStdString());
        const auto fetched = fetch(platform(path), &tokens, limits);
        ASSERT_FALSE(fetched.ok());
        EXPECT_TRUE(fetched.error().tooLarge);
        // The kind is the general transport one, so tooLarge is what tells this failure from a
        // broken connection.
        EXPECT_EQ(fetched.error().error.kind, ComponentDownloadError::Kind::Transport);
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

} // namespace
