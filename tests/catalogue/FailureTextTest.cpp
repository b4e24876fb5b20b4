/*
 * Provokes real connection failures on the loopback address and checks the text shown to the
 * learner: plain words on the first line, the technical reason on the second. Each TextCase names
 * a Peer; clientFor() builds a client that will fail in that way, and the single parameterised
 * test fetches one Lernit and inspects the error.
 */
#include "CatalogueServer.h"
#include "catalogue/LernitAPIClient.h"
#include "core/HttpClient.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <ostream>

using namespace catalogue;
using namespace std::chrono_literals;

namespace {

// How the far end misbehaves. ServerError is the case in which an HTTP answer does arrive.
enum class Peer { Refused, Stalled, Untrusted, ServerError };

struct TextCase
{
    const char *name;
    Peer peer;
    const char *firstLine; // exact
    const char *reasonHolds; // on the second line; none when null (one line only)
};

class FailureTextTest : public ::testing::TestWithParam<TextCase>
{
protected:
    // Lernit 7 is left without an answer and Lernit 8 gets a 500. The message in that body must
    // not reach the learner, whose text for this case is one line.
    FailureTextTest()
    {
        server.get("/api/v1/lernits/7", server.stalled());
        server.get("/api/v1/lernits/8", server.status(500, "{\"message\":\"Internal Server Error\"}"));
    }

    LernitAPIClient clientFor(Peer peer)
    {
        LernitAPIClient::Settings settings;
        // Only the stalled line waits out its time-out, shortened; the others keep the real one, so a
        // busy machine cannot turn their failure into a time-out.
        if (peer == Peer::Stalled)
            settings.requestTimeout = 300ms;
        // A session of its own for each client, so an authority trusted for one case is not
        // carried into the untrusted one.
        settings.session = std::make_shared<core::HttpClient>();
        if (peer == Peer::Untrusted) {
            // The server's authority is not trusted: its certificate fails the check.
            settings.apiBase = server.url(QStringLiteral("/api/v1"));
            return LernitAPIClient(std::move(settings));
        }
        if (peer == Peer::Refused) {
            // Listening on port 0 lets the system pick a free port. It is read before close(),
            // since a closed server reports port 0, and afterwards connecting there is refused.
            QTcpServer probe;
            EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            const quint16 port = probe.serverPort();
            probe.close();
            settings.apiBase = QUrl(QStringLiteral("https://127.0.0.1:%1/api/v1").arg(port));
            return LernitAPIClient(std::move(settings));
        }
        return test::clientFor(server, std::move(settings));
    }

    test::HttpsTestServer server;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in TextCase's namespace.
void PrintTo(const TextCase &c, std::ostream *out)
{
    *out << c.name;
}

} // namespace

TEST_P(FailureTextTest, ShownTextLeadsWithTheLearnersWordsAndPutsTheReasonSecond)
{
    const TextCase &c = GetParam();
    const qint64 id = c.peer == Peer::ServerError ? 8 : 7;
    const auto result = test::await(clientFor(c.peer).fetchLernit(id));
    ASSERT_FALSE(result.ok());
    // A time-out must surface as a failure, not as a cancellation.
    ASSERT_FALSE(result.error().isCancellation());

    const QStringList lines = result.error().message().split(QLatin1Char('\n'));
    EXPECT_EQ(lines[0], QString::fromUtf8(c.firstLine));
    // Technical words that must not leak into the first line, in any letter case.
    for (const char *raw : {"refused", "SSL", "handshake", "socket", "error", "127.0.0.1", "canceled", "certificate"})
        EXPECT_FALSE(lines[0].contains(QLatin1String(raw), Qt::CaseInsensitive)) << raw;
    if (!c.reasonHolds) {
        EXPECT_EQ(lines.size(), 1);
        return;
    }
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].contains(QLatin1String(c.reasonHolds), Qt::CaseInsensitive)) << lines[1].toStdString();
    // Stops here on null, as the next line dereferences it. simplified() folds line breaks into
    // spaces, which keeps the reason on one line.
    ASSERT_NE(result.error().transportError(), nullptr);
    EXPECT_EQ(lines[1], result.error().transportError()->message.simplified());
}

// The last argument names each test after its case; GoogleTest needs these names to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(Loopback, FailureTextTest,
    ::testing::Values(
        TextCase {"RefusedPort", Peer::Refused, "Varnel isn’t answering right now. Try again shortly.", "refused"},
        TextCase {"StalledPastTimeOut", Peer::Stalled,
            "Varnel took too long to answer. Check your connection and try again.", "in time"},
        TextCase {"UntrustedCertificate", Peer::Untrusted, "A secure connection to Varnel couldn’t be made.", "SSL"},
        // The client's own text for a status stays exactly as it is.
        TextCase {"ServerError", Peer::ServerError, "Varnel returned HTTP 500.", nullptr}),
    [](const ::testing::TestParamInfo<TextCase> &info) { return std::string(info.param.name); });
