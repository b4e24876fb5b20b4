/*
 * Checks the helpers that provider adapters share: joining URLs, reading JSON whose value types
 * vary, and setting the credential and extra headers on a request. The header tests build a
 * connection, apply it to an empty or prepared request and look at the headers that result. A last
 * test checks that the protocol table returns the matching adapter, and the same object on each
 * lookup.
 */
#include "ai/client/ProviderAdapterSupport.h"

#include "ai/client/ProviderAdapters.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using ai::ProviderAdapterSupport;

namespace {

// Text that does not parse gives an empty object, so a typo in a literal shows up as missing keys
// and not as a parse error.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

// Looks a header up without regard to case and also fails the test if it occurs twice, since
// setting a header must replace an earlier value. An absent header gives an empty array.
QByteArray headerOf(const core::HttpRequest &request, const QByteArray &name)
{
    QByteArray found;
    int count = 0;
    for (const auto &header : request.headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            found = header.second;
            ++count;
        }
    }
    EXPECT_LE(count, 1) << name.toStdString();
    return found;
}

} // namespace

TEST(ProviderAdapterSupport, JoinsBaseAndPathWithoutDoubleSlashes)
{
    EXPECT_EQ(ProviderAdapterSupport::endpointURL(
                  QUrl(QStringLiteral("https://api.example/v1///")), QStringLiteral("/models")),
        QUrl(QStringLiteral("https://api.example/v1/models")));
    EXPECT_EQ(ProviderAdapterSupport::endpointURL(
                  QUrl(QStringLiteral("https://api.example")), QStringLiteral("/chat/completions")),
        QUrl(QStringLiteral("https://api.example/chat/completions")));
}

TEST(ProviderAdapterSupport, ReadsLooselyTypedJson)
{
    const QJsonObject o
        = object(R"({"f":3.9,"p":"+42","s":" 4","big":1e20,"neg":"-7","o":{},"a":[{}, {}],"mixed":[{}, 1],"t":"x"})");
    // The fraction is cut off, not rounded: 3.9 gives 3.
    EXPECT_EQ(ProviderAdapterSupport::jsonInt(o, QStringLiteral("f")), 3);
    EXPECT_EQ(ProviderAdapterSupport::jsonInt(o, QStringLiteral("p")), 42);
    EXPECT_EQ(ProviderAdapterSupport::jsonInt(o, QStringLiteral("neg")), -7);
    // Text may start with a sign, as +42 and -7 show, but a leading space makes it no number.
    EXPECT_EQ(ProviderAdapterSupport::jsonInt(o, QStringLiteral("s")), std::nullopt);
    // 1e20 lies beyond the 64-bit integer range of about 9.2e18. It must give no value, because
    // converting such a double to an integer is undefined in C++.
    EXPECT_EQ(ProviderAdapterSupport::jsonInt(o, QStringLiteral("big")), std::nullopt);
    EXPECT_EQ(ProviderAdapterSupport::jsonInt(o, QStringLiteral("missing")), std::nullopt);
    EXPECT_EQ(ProviderAdapterSupport::jsonString(o, QStringLiteral("t")), QStringLiteral("x"));
    EXPECT_EQ(ProviderAdapterSupport::jsonString(o, QStringLiteral("f")), std::nullopt);
    EXPECT_TRUE(ProviderAdapterSupport::jsonDictionary(o, QStringLiteral("o")));
    EXPECT_EQ(ProviderAdapterSupport::jsonDictionaryArray(o, QStringLiteral("a"))->size(), 2);
    // A single element that is not an object rejects the whole array; the good elements are not
    // returned on their own.
    EXPECT_FALSE(ProviderAdapterSupport::jsonDictionaryArray(o, QStringLiteral("mixed")));
    EXPECT_EQ(ProviderAdapterSupport::parseJSONObject(QStringLiteral("not json")), QJsonValue(QJsonObject()));
    EXPECT_EQ(ProviderAdapterSupport::sourceDocumentBlock(
                  QStringLiteral("S1"), QStringLiteral("Notes"), QStringLiteral("body")),
        QStringLiteral("SOURCE [S1] \u2014 Notes\n<<<\nbody\n>>>"));
}

TEST(ProviderAdapterSupport, SetsTheCredentialThenAllowedExtraHeaders)
{
    // Blanks around the name are ignored when it is judged, and an underscore is allowed. A blank
    // or colon inside the name is refused, and so is a name with nothing left after trimming.
    EXPECT_TRUE(ProviderAdapterSupport::isAllowedExtraHeaderName(QStringLiteral("  X-Team_Id\t")));
    for (const char *refused : {"Content-Type", "x team", "x:team", "", "  ", "Host"})
        EXPECT_FALSE(ProviderAdapterSupport::isAllowedExtraHeaderName(QString::fromUtf8(refused))) << refused;

    ai::ResolvedConnection resolved;
    resolved.connection.authStyle = ai::AIAuthStyle::bearer;
    resolved.secret = QStringLiteral("sk-1");
    resolved.headerValues = {{QStringLiteral("  X-Team"), QStringLiteral("t1")},
        {QStringLiteral("Content-Type"), QStringLiteral("text/evil")}};
    core::HttpRequest request;
    // Set before the extra headers are applied, so the check below proves that the refused extra
    // did not overwrite it.
    ProviderAdapterSupport::setHeader(request, "Content-Type", "application/json");
    ProviderAdapterSupport::applyAuthHeader(request, resolved);
    EXPECT_EQ(headerOf(request, "Authorization"), QByteArray("Bearer sk-1"));
    EXPECT_EQ(headerOf(request, "  X-Team"), QByteArray("t1"));
    EXPECT_EQ(headerOf(request, "Content-Type"), QByteArray("application/json"));

    // An extra header may replace the credential built from the secret. Its lower-case spelling
    // must still match, or headerOf would find two Authorization headers.
    resolved.headerValues = {{QStringLiteral("authorization"), QStringLiteral("Custom x")}};
    core::HttpRequest replaced;
    ProviderAdapterSupport::applyAuthHeader(replaced, resolved);
    EXPECT_EQ(headerOf(replaced, "Authorization"), QByteArray("Custom x"));

    // These styles send the bare secret under their own header name, without the word Bearer.
    for (auto [style, name] :
        std::vector<std::pair<ai::AIAuthStyle, QByteArray>> {{ai::AIAuthStyle::xAPIKey, "x-api-key"},
            {ai::AIAuthStyle::xGoogAPIKey, "x-goog-api-key"}, {ai::AIAuthStyle::apiKeyHeader, "api-key"}}) {
        ai::ResolvedConnection keyed;
        keyed.connection.authStyle = style;
        keyed.secret = QStringLiteral("k");
        core::HttpRequest r;
        ProviderAdapterSupport::applyAuthHeader(r, keyed);
        EXPECT_EQ(headerOf(r, name), QByteArray("k"));
    }
    // With no secret, no header at all may be added, not even one with an empty value.
    ai::ResolvedConnection empty;
    empty.secret = QString();
    core::HttpRequest none;
    ProviderAdapterSupport::applyAuthHeader(none, empty);
    EXPECT_TRUE(none.headers.isEmpty());
}

TEST(ProviderAdapters, TheTablePicksTheAdapterOfEachProtocol)
{
    for (const ai::AIWireProtocol protocol : ai::allWireProtocols()) {
        const ai::AIProviderAdapter &adapter = ai::providerAdapter(protocol);
        EXPECT_EQ(adapter.wireProtocol(), protocol) << ai::rawValue(protocol).toStdString();
        // Comparing addresses shows that both lookups return one object, not equal copies.
        EXPECT_EQ(&adapter, &ai::providerAdapter(protocol)) << "one immutable instance per protocol";
    }
}
