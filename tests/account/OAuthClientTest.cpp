// The OAuth client on the wire, against the in-process HTTPS test server: what it sends, and what
// it makes of replies a real identity provider would not give.

#include "QtPrinters.h"
#include "account/FormEncoding.h"
#include "account/VarnelOAuthHTTPClient.h"
#include "core/HttpClient.h"
#include "support/Await.h"
#include "support/DroppingTlsServer.h"
#include "support/HttpsTestServer.h"

#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <mutex>

using namespace account;

namespace {

const QDateTime now(QDate(2030, 1, 2), QTime(3, 4, 5), QTimeZone::utc());

PKCEParameters samplePkce()
{
    return *PKCEParameters::create(QByteArray(32, '\x01'), QByteArray(16, '\x02'));
}

core::HttpResponse reply(int status, const char *body)
{
    core::HttpResponse response;
    response.status = status;
    response.body = body;
    return response;
}

// What the server saw of the last request.
struct Seen
{
    std::mutex mutex;
    std::string method, target, body, accept, contentType;
    int count = 0;
};

class OAuthClientWireTest : public ::testing::Test
{
protected:
    OAuthClientWireTest()
    {
        http.addTrustedAuthorities(server.authorities());
        configuration = OAuthConfiguration::forSignInHost(
            QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("example.varnel.study"));
    }

    // Answers `path` with `status` and `body`, remembering the request.
    void answer(const std::string &path, int status, std::string body, std::string contentType = "application/json")
    {
        auto handler = [this, status, body, contentType](const httplib::Request &request, httplib::Response &response) {
            std::lock_guard guard(seen.mutex);
            seen.method = request.method;
            seen.target = request.target;
            seen.body = request.body;
            seen.accept = request.get_header_value("Accept");
            seen.contentType = request.get_header_value("Content-Type");
            ++seen.count;
            response.status = status;
            response.set_content(body, contentType);
        };
        server.server().Post(test::HttpsTestServer::literal(path), handler);
        server.server().Get(test::HttpsTestServer::literal(path), handler);
    }

    test::HttpsTestServer server;
    core::HttpClient http;
    OAuthConfiguration configuration;
    Seen seen;
};

const std::string realm = "/realms/VarnelC5/protocol/openid-connect/";

} // namespace

TEST(AuthorizationUrlTest, ListsTheItemsInOrderWithPromptLast)
{
    const VarnelOAuthHTTPClient client(
        OAuthConfiguration::forSignInHost(u"auth.varnel.example"_qs, u"example.varnel.study"_qs), nullptr);
    const PKCEParameters pkce = samplePkce();
    const auto url = client.authorizationURL(pkce, LoginPrompt::Forced);
    ASSERT_TRUE(url.ok());
    const QString prefix = u"https://auth.varnel.example/realms/VarnelC5/protocol/openid-connect/auth?"_qs;
    EXPECT_EQ(url->toString(QUrl::FullyEncoded),
        prefix
            + u"client_id=varnel-ios&redirect_uri=example.varnel.study%3A%2Foauth%2Fcallback"
              u"&response_type=code&scope=openid%20profile%20email&code_challenge="
            + pkce.challenge + u"&code_challenge_method=S256&state=" + pkce.state + u"&prompt=login");
    const auto plain = client.authorizationURL(pkce, LoginPrompt::IfNeeded);
    EXPECT_EQ(QUrlQuery(*plain).queryItems().size(), 7);
    EXPECT_FALSE(plain->toString().contains(u"prompt"));

    OAuthConfiguration withQuery = client.configuration();
    withQuery.authorizationURL.setQuery(u"old=1"_qs);
    EXPECT_FALSE(VarnelOAuthHTTPClient(withQuery, nullptr)
                     .authorizationURL(pkce, LoginPrompt::IfNeeded)
                     ->toString()
                     .contains(u"old"));
    OAuthConfiguration broken = client.configuration();
    broken.authorizationURL = QUrl(u"http://auth.varnel.example/auth"_qs);
    EXPECT_EQ(VarnelOAuthHTTPClient(broken, nullptr).authorizationURL(pkce, LoginPrompt::IfNeeded).error(),
        VarnelAuthenticationError::invalidAuthorizationResponse());
}

TEST(DecodeTokenResponseTest, BuildsTheSetFromTheGivenTime)
{
    const auto minimal = VarnelOAuthHTTPClient::decodeTokenResponse(
        reply(200, R"({"access_token":"A","token_type":"Bearer","expires_in":300})"), now);
    ASSERT_TRUE(minimal.ok());
    EXPECT_EQ(minimal->expiresAt, now.addSecs(300));
    EXPECT_FALSE(minimal->refreshToken || minimal->idToken || minimal->refreshExpiresAt);

    const auto full = VarnelOAuthHTTPClient::decodeTokenResponse(
        reply(201,
            R"({"access_token":"A","token_type":"weird","expires_in":0.5,"refresh_token":"R",)"
            R"("id_token":"I","refresh_expires_in":1800,"scope":"openid"})"),
        now);
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full->expiresAt, now.addMSecs(500));
    EXPECT_EQ(full->refreshExpiresAt, now.addSecs(1800));
    EXPECT_EQ(full->tokenType, u"weird");
    EXPECT_EQ(full->refreshToken, u"R"_qs);
}

TEST(DecodeTokenResponseTest, BadSuccessRepliesGiveTheDecoderError)
{
    const char *bodies[] = {
        "<html>not json</html>",
        R"({"access_token":"A","token_type":"Bearer"})",
        R"({"access_token":"A","expires_in":300})",
        R"({"token_type":"Bearer","expires_in":300})",
        R"({"access_token":"A","token_type":"Bearer","expires_in":"300"})",
        R"({"access_token":"A","token_type":"Bearer","expires_in":-1})",
        R"({"access_token":"A","token_type":"Bearer","expires_in":300,"refresh_expires_in":-5})",
        R"({"access_token":"A","token_type":"Bearer","expires_in":300,"refresh_token":7})",
        R"({"access_token":"","token_type":"Bearer","expires_in":300})",
        R"([1,2])",
    };
    for (const char *body : bodies) {
        const auto result = VarnelOAuthHTTPClient::decodeTokenResponse(reply(200, body), now);
        ASSERT_FALSE(result.ok()) << body;
        EXPECT_NE(result.error().as<core::DecodeError>(), nullptr) << body;
    }
}

TEST(DecodeTokenResponseTest, RefusalsBecomeTokenExchangeFailed)
{
    using E = VarnelAuthenticationError;
    struct Case
    {
        int status;
        const char *body;
        E error;
    };
    const Case cases[] = {
        {400, R"({"error":"invalid_grant","error_description":"Code expired"})",
            E::tokenExchangeFailed(u"Code expired"_qs, u"invalid_grant"_qs)},
        {400, R"({"error":"invalid_grant"})", E::tokenExchangeFailed(u"invalid_grant"_qs, u"invalid_grant"_qs)},
        {400, "<html>Bad</html>", E::tokenExchangeFailed()},
        {401, R"({"error":"invalid_client"})", E::tokenExchangeFailed(u"invalid_client"_qs, u"invalid_client"_qs)},
        {500, "", E::tokenExchangeFailed()},
        {302, "", E::tokenExchangeFailed()},
        {400, R"({"error":"x","error_description":5})", E::tokenExchangeFailed()},
    };
    for (const Case &c : cases) {
        const auto result = VarnelOAuthHTTPClient::decodeTokenResponse(reply(c.status, c.body), now);
        ASSERT_FALSE(result.ok()) << c.body;
        EXPECT_EQ(result.error(), AccountError(c.error)) << c.body;
        // Only a refused grant ends a session; every other failure may pass.
        ASSERT_NE(result.error().as<E>(), nullptr) << c.body;
        EXPECT_EQ(result.error().as<E>()->refusesGrant(), QByteArray(c.body).contains("\"invalid_grant\"")) << c.body;
    }
    EXPECT_EQ(VarnelOAuthHTTPClient::decodeTokenResponse(reply(400, "<html>"), now).error().message(),
        u"Varnel could not complete sign-in.");
    const auto echoed = VarnelOAuthHTTPClient::decodeTokenResponse(
        reply(400, R"({"error":"invalid_grant","error_description":"token r3fr3sh-s3cr3t is revoked"})"), now,
        {u"r3fr3sh-s3cr3t"_qs});
    EXPECT_EQ(echoed.error().message(), QStringLiteral("token \u2026 is revoked"));
}

TEST_F(OAuthClientWireTest, RefreshPostsASortedFormWithPlusEncoded)
{
    answer(realm + "token", 200, R"({"access_token":"A2","token_type":"Bearer","expires_in":60})");
    const VarnelOAuthHTTPClient client(configuration, &http);
    const auto set = test::await(client.refresh(u"r+t/=&x"_qs, now));
    ASSERT_TRUE(set.ok()) << set.error().message().toStdString();
    EXPECT_EQ(set->accessToken, u"A2");
    std::lock_guard guard(seen.mutex);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, "client_id=varnel-ios&grant_type=refresh_token&refresh_token=r%2Bt%2F%3D%26x");
    EXPECT_EQ(seen.accept, "application/json");
    EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
}

TEST_F(OAuthClientWireTest, CodeGrantFormIsSortedOnTheWire)
{
    answer(realm + "token", 200, R"({"access_token":"A","token_type":"Bearer","expires_in":60})");
    const VarnelOAuthHTTPClient client(configuration, &http);
    ASSERT_TRUE(test::await(client.tokenRequest(client.authorizationCodeForm(u"C"_qs, u"V"_qs), now)).ok());
    std::lock_guard guard(seen.mutex);
    EXPECT_EQ(seen.body,
        "client_id=varnel-ios&code=C&code_verifier=V&grant_type=authorization_code"
        "&redirect_uri=example.varnel.study%3A%2Foauth%2Fcallback");
}

TEST_F(OAuthClientWireTest, ARedirectFromTheTokenEndpointIsARefusalNotFollowed)
{
    answer("/elsewhere", 200, R"({"access_token":"A","token_type":"Bearer","expires_in":60})");
    server.server().Post(
        test::HttpsTestServer::literal(realm + "token"), [this](const httplib::Request &, httplib::Response &response) {
            response.status = 307;
            response.set_header("Location", server.url(u"/elsewhere"_qs).toString().toStdString());
        });
    const VarnelOAuthHTTPClient client(configuration, &http);
    const auto result = test::await(client.refresh(u"secret-refresh"_qs, now));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), AccountError(VarnelAuthenticationError::tokenExchangeFailed()));
    std::lock_guard guard(seen.mutex);
    EXPECT_EQ(seen.count, 0);
}

TEST_F(OAuthClientWireTest, PlainHttpIsNeverUsed)
{
    OAuthConfiguration plain = configuration;
    for (QUrl *url : {&plain.tokenURL, &plain.revocationURL, &plain.logoutURL})
        url->setScheme(u"http"_qs);
    answer(realm + "token", 200, R"({"access_token":"A","token_type":"Bearer","expires_in":60})");
    const VarnelOAuthHTTPClient client(plain, &http);
    const auto result = test::await(client.refresh(u"secret-refresh"_qs, now));
    ASSERT_FALSE(result.ok());
    ASSERT_NE(result.error().as<core::HttpError>(), nullptr);
    EXPECT_EQ(result.error().as<core::HttpError>()->kind, core::HttpError::Kind::InsecureScheme);
    test::await(client.revoke(u"secret-refresh"_qs));
    test::await(client.endSession(u"id-token"_qs));
    std::lock_guard guard(seen.mutex);
    EXPECT_EQ(seen.count, 0);
}

TEST_F(OAuthClientWireTest, RevokeAndLogoutSendTheirRequestsAndIgnoreFailures)
{
    answer(realm + "revoke", 503, "down", "text/plain");
    const VarnelOAuthHTTPClient client(configuration, &http);
    test::await(client.revoke(u"R+1"_qs));
    {
        std::lock_guard guard(seen.mutex);
        EXPECT_EQ(seen.body, "client_id=varnel-ios&token=R%2B1&token_type_hint=refresh_token");
        EXPECT_EQ(seen.accept, "");
        EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
    }
    answer(realm + "logout", 500, "boom", "text/plain");
    test::await(client.endSession(u"I.D+"_qs));
    {
        std::lock_guard guard(seen.mutex);
        EXPECT_EQ(seen.method, "GET");
        EXPECT_EQ(seen.target, realm + "logout?client_id=varnel-ios&id_token_hint=I.D%2B");
        EXPECT_EQ(seen.count, 2);
    }
    // Offline: nobody listens on the port any more.
    server.stop();
    test::await(client.revoke(u"R"_qs));
    test::await(client.endSession(u"I"_qs));
}

// A server that reads each request and closes the connection before answering: the grant, the
// refresh, the revocation and the logout each reach it once (Qt alone sends them up to 4 times),
// and a lost answer is the transport error.
TEST(OAuthClientOneShotTest, TokenRequestsLeaveAtMostOnce)
{
    test::DroppingTlsServer peer;
    core::HttpClient http;
    http.addTrustedAuthorities(peer.authorities());
    const OAuthConfiguration configuration = OAuthConfiguration::forSignInHost(
        QStringLiteral("127.0.0.1:%1").arg(peer.url(u"/"_qs).port()), QStringLiteral("example.varnel.study"));
    const VarnelOAuthHTTPClient client(configuration, &http);

    const auto grant = test::await(client.tokenRequest(client.authorizationCodeForm(u"C"_qs, u"V"_qs), now));
    ASSERT_FALSE(grant.ok());
    ASSERT_NE(grant.error().as<core::HttpError>(), nullptr);
    EXPECT_EQ(grant.error().as<core::HttpError>()->kind, core::HttpError::Kind::Transport);
    EXPECT_EQ(peer.arrivals(), 1);

    const auto refreshed = test::await(client.refresh(u"rotating"_qs, now));
    ASSERT_FALSE(refreshed.ok());
    ASSERT_NE(refreshed.error().as<core::HttpError>(), nullptr);
    EXPECT_EQ(refreshed.error().as<core::HttpError>()->kind, core::HttpError::Kind::Transport);
    EXPECT_EQ(peer.arrivals(), 2);

    test::await(client.revoke(u"R"_qs));
    EXPECT_EQ(peer.arrivals(), 3);
    test::await(client.endSession(u"I"_qs));
    EXPECT_EQ(peer.arrivals(), 4);
}
