// The learner API client on the wire against an in-process HTTPS server: status mapping, the
// reply shapes it tolerates, the enrolled-id rules (no undefined behaviour on odd numbers), and
// redirects followed hop by hop with the token only where the rule allows it.

#include "account/AuthenticatedAPIClient.h"

#include "core/HttpClient.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using namespace account;
using Kind = VarnelAuthenticationError::Kind;

namespace {

// Each test builds its own fixture, so handlers registered in one test are not seen by another.
// The API root is /api/v1 on the server: a client path "a" is answered by the handler for
// /api/v1/a.
struct Fixture
{
    // Runs once both members exist, so the server's authorities are in place before a test can
    // send its first HTTPS request.
    Fixture() { http.addTrustedAuthorities(server.authorities()); }
    AuthenticatedAPIClient client() { return AuthenticatedAPIClient(server.url(QStringLiteral("/api/v1")), &http); }

    // Declared before the HTTP client and therefore destroyed after it: the server outlives the
    // client that talks to it.
    test::HttpsTestServer server;
    core::HttpClient http;
};

// Called after ASSERT_FALSE(ok()), as there is an error to read on a failed result alone.
const VarnelAuthenticationError *varnel(const AccountError &error)
{
    return error.as<VarnelAuthenticationError>();
}

} // namespace

// The two 403 replies share a status but differ in body: the empty one must leave the server
// message unset, while the JSON one must hand its code through. 404 stands for a status without a
// kind of its own: it becomes Kind::server, with the number in the text.
TEST(AuthenticatedAPIClient, StatusesMapToTheirErrors)
{
    Fixture f;
    f.server.get("/api/v1/a", f.server.status(401, R"({"message":"expired"})", {}, "application/json"));
    f.server.get("/api/v1/b", f.server.status(403));
    f.server.get("/api/v1/c", f.server.status(404));
    f.server.get("/api/v1/d",
        f.server.status(403, R"({"message":"Enrol first","code":"not_enrolled"})", {}, "application/json"));
    const auto a = test::await(f.client().get(QStringLiteral("a"), QStringLiteral("t")));
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(varnel(a.error())->kind(), Kind::sessionExpired);
    const auto b = test::await(f.client().get(QStringLiteral("b"), QStringLiteral("t")));
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(varnel(b.error())->kind(), Kind::accessDenied);
    EXPECT_FALSE(varnel(b.error())->serverMessage().has_value());
    const auto c = test::await(f.client().get(QStringLiteral("c"), QStringLiteral("t")));
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(varnel(c.error())->kind(), Kind::server);
    EXPECT_EQ(c.error().message(), QStringLiteral("Varnel returned HTTP 404."));
    const auto d = test::await(f.client().get(QStringLiteral("d"), QStringLiteral("t")));
    ASSERT_FALSE(d.ok());
    EXPECT_EQ(varnel(d.error())->code(), QStringLiteral("not_enrolled"));
}

TEST(AuthenticatedAPIClient, ProfileInEveryShapeAndHtmlRefused)
{
    // The user may sit under "data", under "user" or at the top level. In the last shape a null
    // "data" must not hide the fields beside it.
    const QByteArray shapes[] = {
        R"({"data":{"id":"u1","name":"A"}})",
        R"({"user":{"id":"u1","name":"A"}})",
        R"({"id":"u1","name":"A"})",
        R"({"data":null,"id":"u1","name":"A"})",
    };
    for (const QByteArray &body : shapes) {
        const auto user = AuthenticatedAPIClient::decodeUser(body);
        ASSERT_TRUE(user.ok()) << body.constData();
        EXPECT_EQ(user.value().id, QStringLiteral("u1")) << body.constData();
    }
    // A web page in place of JSON has to fail, not decode to a user with empty fields.
    const auto html = AuthenticatedAPIClient::decodeUser("<html><body>Sign in</body></html>");
    ASSERT_FALSE(html.ok());
    EXPECT_EQ(varnel(html.error())->kind(), Kind::invalidServerResponse);
}

TEST(AuthenticatedAPIClient, EnrolledIdsTolerateOddElementsWithoutUndefinedBehaviour)
{
    // Elements that give no id are skipped without failing the list: in the first case 3, "7" and
    // the object's "9" count, "" and null do not. "+8" gives 8 and "-0" gives 0, but " 4", "4.0"
    // and the 20-digit string give nothing. 9223372036854775807 fits qint64 yet is expected to be
    // left out: its nearest double is 2^63, one past the maximum. In the last case the unusable
    // "id" gives way to "course_id", 12.
    const struct
    {
        const char *body;
        // A set, so order and repeats are not checked: for [5, 5.9, -2] the result is the same
        // whether 5.9 is cut to 5 or skipped.
        QSet<qint64> ids;
    } cases[] = {
        {R"([3, "7", {"lernit_id":"9"}, "", null])", {3, 7, 9}},
        {R"({"data":{"id":1}})", {}},
        {R"({"other":[1]})", {}},
        {R"({"data":null,"lernits":[5]})", {}},
        {R"({"lernits":[5, 5.9, -2]})", {5, -2}},
        {R"([" 4", "4.0", "+8", "-0", "99999999999999999999"])", {8, 0}},
        {R"([1e300, -1e300, 9223372036854775807, 9.3e18, -9.3e18])", {}},
        {R"([{"id":"x","course_id":12}, {"id":true}, [1]])", {12}},
    };
    for (const auto &c : cases) {
        const auto ids = AuthenticatedAPIClient::decodeEnrolledIDs(c.body);
        ASSERT_TRUE(ids.ok()) << c.body;
        EXPECT_EQ(ids.value(), c.ids) << c.body;
    }
    // Unlike JSON without a usable list, which succeeds with no ids, a body that is not JSON is an
    // error.
    const auto html = AuthenticatedAPIClient::decodeEnrolledIDs("<html></html>");
    ASSERT_FALSE(html.ok());
    EXPECT_EQ(varnel(html.error())->kind(), Kind::invalidServerResponse);
}

TEST(AuthenticatedAPIClient, RedirectToStorageGoesWithoutTheToken)
{
    Fixture f;
    std::mutex mutex;
    // Starts as a value no request sends: if the storage handler never ran, the final comparison
    // with "" would fail.
    std::string seenAuthorization = "unset";
    // 127.0.0.1 is the platform here; the storage address is signed, so no token goes there.
    const std::string storage = "/storage/file.json?X-Amz-Signature=abc";
    f.server.get("/api/v1/me/lernits",
        f.server.redirect(f.server.url(QString::fromStdString(storage)).toString().toStdString()));
    // The handler runs on a server thread, hence the mutex here and around the final check. A
    // missing header reads as "".
    f.server.get("/storage/file.json", [&](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        seenAuthorization = request.get_header_value("Authorization");
        response.set_content(R"({"data":[]})", "application/json");
    });
    const auto reply = test::await(f.client().enrolledLernits(QStringLiteral("secret-token")));
    ASSERT_TRUE(reply.ok()) << reply.error().message().toStdString();
    std::lock_guard lock(mutex);
    EXPECT_EQ(seenAuthorization, "");
}

// The same host on another port is another server: the platform's answer may send the learner
// there, but the token stays behind.
TEST(AuthenticatedAPIClient, RedirectToAnotherPortOfThePlatformHostGoesWithoutTheToken)
{
    Fixture f;
    test::HttpsTestServer neighbour;
    std::mutex mutex;
    std::vector<std::string> seen;
    const auto record = [&](const httplib::Request &request, httplib::Response &response) {
        std::lock_guard lock(mutex);
        seen.push_back(request.get_header_value("Authorization"));
        response.set_content(R"({"data":[]})", "application/json");
    };
    // Written out instead of using redirect(), because this hop must also record the header it
    // received.
    f.server.get("/api/v1/me/lernits", [&](const httplib::Request &request, httplib::Response &response) {
        {
            std::lock_guard lock(mutex);
            seen.push_back(request.get_header_value("Authorization"));
        }
        response.status = 302;
        response.set_header("Location", neighbour.url(QStringLiteral("/files/list.json")).toString().toStdString());
    });
    neighbour.get("/files/list.json", record);
    // The premise of the test: with another host, or the same port, the result would say nothing
    // about the port rule.
    ASSERT_EQ(neighbour.url(QStringLiteral("/")).host(), f.server.url(QStringLiteral("/")).host());
    ASSERT_NE(neighbour.url(QStringLiteral("/")).port(), f.server.url(QStringLiteral("/")).port());

    const auto reply = test::await(f.client().enrolledLernits(QStringLiteral("secret-token")));
    ASSERT_TRUE(reply.ok()) << reply.error().message().toStdString();
    std::lock_guard lock(mutex);
    // In order of arrival: the platform got the token, the neighbour got none, and neither was
    // asked twice.
    EXPECT_EQ(seen, (std::vector<std::string> {"Bearer secret-token", ""}));
}

TEST(AuthenticatedAPIClient, RedirectToPlainHttpIsRefused)
{
    Fixture f;
    // The refusal must come from the scheme: a connection attempt that failed would not give
    // InsecureScheme.
    f.server.get("/api/v1/me", f.server.redirect("http://127.0.0.1:1/api/v1/me"));
    const auto reply = test::await(f.client().currentUser(QStringLiteral("secret-token")));
    ASSERT_FALSE(reply.ok());
    // This failure comes from the HTTP layer, so it is read as core::HttpError and not through
    // varnel().
    const auto *http = reply.error().as<core::HttpError>();
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->kind, core::HttpError::Kind::InsecureScheme);
}

TEST(AuthenticatedAPIClient, ComponentsInTheAcceptedShapes)
{
    Fixture f;
    f.server.get("/api/v1/lernits/5/components",
        f.server.status(
            200, R"({"data":{"components":[{"id":1,"title":"A","type":"video"}]}})", {}, "application/json"));
    // A JSON object without components counts as an empty list, not as an error.
    f.server.get("/api/v1/lernits/6/components", f.server.status(200, R"({"nothing":1})", {}, "application/json"));
    const auto five = test::await(f.client().components(5, QStringLiteral("t")));
    ASSERT_TRUE(five.ok());
    EXPECT_EQ(five.value().size(), 1);
    const auto six = test::await(f.client().components(6, QStringLiteral("t")));
    ASSERT_TRUE(six.ok());
    EXPECT_TRUE(six.value().isEmpty());
}
