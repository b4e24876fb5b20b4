// HttpClient::trustForThisProcess: a client made afterwards reaches a server of that authority
// without trusting it itself; one made before does not. A binary of its own: the trust lasts for
// the rest of the process.

#include "core/HttpClient.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <gtest/gtest.h>

TEST(ProcessTrust, ClientsMadeAfterwardsTrustTheAuthority)
{
    test::HttpsTestServer server;
    server.get("/hello",
        [](const httplib::Request &, httplib::Response &response) { response.set_content("hi", "text/plain"); });
    core::HttpRequest request;
    request.url = server.url(QStringLiteral("/hello"));

    core::HttpClient before;
    const auto refused = test::await(before.send(request));
    ASSERT_FALSE(refused.ok());

    core::HttpClient::trustForThisProcess(server.authorities());
    core::HttpClient after;
    const auto accepted = test::await(after.send(request));
    ASSERT_TRUE(accepted.ok()) << accepted.error().message.toStdString();
    EXPECT_EQ(accepted.value().body, QByteArray("hi"));
}
