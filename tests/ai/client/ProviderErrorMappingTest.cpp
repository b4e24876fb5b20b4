/*
 * Checks how provider failures become AIError values, both from HTTP answers and from errors sent
 * inside a stream. A body is first read into message, type and code, and the mapping then weighs
 * the status against the words and codes found there. The texts matter as much as the case:
 * secrets must be masked and long details cut before they are kept in an error.
 */
#include "ai/client/ProviderErrorMapping.h"

#include "ai/client/ProviderErrorBody.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using ai::AIError;
using ai::ProviderErrorBody;
using ai::ProviderErrorMapping;

namespace {

// The replacement for a secret is four bullets, whatever the length of the secrets used here, so
// it does not reveal how long they were.
const QString masked = QStringLiteral("\u2022\u2022\u2022\u2022");

// Maps an HTTP answer with fixed names and one known secret, so a test gives just the status, body
// and headers. Prov and m-1 come back in the expected errors, and secret-key-123 must come back
// masked.
AIError mapped(int status, const QByteArray &body, QMap<QByteArray, QByteArray> headers = {})
{
    return ProviderErrorMapping::mapHTTPError(
        status, headers, body, QStringLiteral("Prov"), QStringLiteral("m-1"), {QStringLiteral("secret-key-123")});
}

AIError streamed(const QByteArray &json, const QStringList &secrets = {})
{
    return ProviderErrorMapping::classifyStreamError(
        QJsonDocument::fromJson(json).object(), QStringLiteral("Prov"), secrets);
}

// Gives an optional that holds a value, even for empty text. A field missing from the body is
// nullopt and compares as different.
std::optional<QString> text(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

TEST(ProviderErrorBody, ReadsTheFourShapes)
{
    struct Case
    {
        QByteArray body;
        ProviderErrorBody expected;
    };
    // The shapes are an error object, an error string, fields at the top level, and plain text. A
    // status can fill the type, and msg or detail the message. Whole numbers are accepted as
    // codes, so 400 becomes the text "400", but a code of 1.5 or a message of 7 is dropped.
    const std::vector<Case> cases = {
        {R"({"error":{"message":"m","type":"t","code":"c"}})", {text("m"), text("t"), text("c")}},
        {R"({"error":{"message":"m","status":"INVALID_ARGUMENT","code":400}})",
            {text("m"), text("INVALID_ARGUMENT"), text("400")}},
        {R"({"error":{"message":7,"code":1.5}})", {}},
        {R"({"error":"overloaded","code":"x"})", {text("overloaded"), {}, text("x")}},
        {R"({"msg":"m2","type":"t2","error_code":"e"})", {text("m2"), text("t2"), text("e")}},
        {R"({"detail":"d","code":1113})", {text("d"), {}, text("1113")}},
        {"model not found", {text("model not found"), {}, {}}},
        {"[1,2]", {text("[1,2]"), {}, {}}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ProviderErrorBody::parse(c.body), c.expected) << c.body.toStdString();
    // Plain text is cut to 2000 characters, so a large error page is not kept whole.
    EXPECT_EQ(ProviderErrorBody::parse(QByteArray(3000, 'a')).message->size(), 2000);
}

// A 400 says little by itself, so its words choose the case: context length, parameter, model,
// content filter or kind of input. Most other statuses have a case of their own.
TEST(ProviderErrorMapping, MapsHttpAnswersByStatusAndWords)
{
    EXPECT_EQ(mapped(400, R"({"error":{"message":"This model's maximum context length is 8192 tokens"}})").errorCase(),
        AIError::Case::contextTooLong);
    EXPECT_EQ(
        mapped(400, R"({"error":{"message":"Unsupported parameter: 'temperature'"}})").name(), text("temperature"));
    EXPECT_EQ(
        mapped(400, R"({"error":{"message":"reasoning_effort is not supported"}})").name(), text("reasoning_effort"));
    // The parameter is reported as thinking and not as the provider spelled it, unlike
    // reasoning_effort above, which keeps its name.
    EXPECT_EQ(mapped(400, R"({"error":{"message":"enable_thinking is not supported"}})").name(), text("thinking"));
    // When no known parameter is found, the name stays empty and the detail carries the body text.
    EXPECT_EQ(mapped(422, R"({"error":{"message":"nothing known"}})"),
        AIError::unsupportedParameter(std::nullopt, text(R"({"error":{"message":"nothing known"}})")));
    EXPECT_EQ(mapped(400, "model not found"), AIError::modelNotFound(QStringLiteral("m-1"), text("model not found")));
    EXPECT_EQ(mapped(400, R"({"error":{"message":"x","code":"content_filter"}})"),
        AIError::contentBlocked(QStringLiteral("Prov"), text("content_filter")));
    EXPECT_EQ(mapped(400, "image input is not supported").contentKind(), QStringLiteral("images"));
    EXPECT_EQ(mapped(400, "PDF input is not supported").contentKind(), QStringLiteral("PDF documents"));
    EXPECT_EQ(mapped(401, "bad key secret-key-123"),
        AIError::invalidCredentials(QStringLiteral("Prov"), QStringLiteral("bad key ") + masked));
    EXPECT_EQ(mapped(402, "").errorCase(), AIError::Case::insufficientBalance);
    // The words split a 403: billing points to the balance, and anything else, like the next line,
    // to missing permission.
    EXPECT_EQ(mapped(403, "billing hard limit").errorCase(), AIError::Case::insufficientBalance);
    EXPECT_EQ(mapped(403, "no").errorCase(), AIError::Case::permissionDenied);
    EXPECT_EQ(mapped(404, "").errorCase(), AIError::Case::modelNotFound);
    EXPECT_EQ(mapped(408, ""), AIError::timeout());
    EXPECT_EQ(mapped(413, "").errorCase(), AIError::Case::contextTooLong);
    EXPECT_EQ(mapped(418, "teapot"), AIError::malformedResponse(text("teapot")));
    EXPECT_EQ(mapped(503, ""), AIError::providerUnavailable(QStringLiteral("Prov"), 503, true));
    EXPECT_EQ(mapped(529, ""), AIError::providerUnavailable(QStringLiteral("Prov"), 529, true));
    // 503 and 529 carry true as the last argument and 500 carries false, so server errors are not
    // handled as one group.
    EXPECT_EQ(mapped(500, ""), AIError::providerUnavailable(QStringLiteral("Prov"), 500, false));
}

TEST(ProviderErrorMapping, ReadsRetryAfterAndRedirects)
{
    // The blanks are trimmed and the wait is capped, so 120 comes back as 60.
    EXPECT_EQ(mapped(429, "slow down", {{"retry-after", " 120\t"}}).retryAfter(), 60);
    EXPECT_EQ(mapped(429, "slow down", {{"retry-after", "7"}}).retryAfter(), 7);
    EXPECT_EQ(mapped(429, "slow down", {{"retry-after", "-3"}}).retryAfter(), -3);
    // The date form of this header is not turned into seconds; the error then has no wait time.
    EXPECT_EQ(mapped(429, "slow down", {{"retry-after", "Wed, 21 Oct 2015 07:28:00 GMT"}}).retryAfter(), std::nullopt);
    // The quota code outranks the status, since waiting does not refill a balance.
    EXPECT_EQ(
        mapped(429, R"({"error":{"code":"insufficient_quota"}})").errorCase(), AIError::Case::insufficientBalance);
    // A relative location names no host, so there is none to report. With a full address, just the
    // host is kept and the path is dropped.
    EXPECT_EQ(mapped(302, "", {{"location", "/elsewhere"}}), AIError::redirectRefused(std::nullopt));
    EXPECT_EQ(mapped(301, "", {{"location", "https://evil.example/v1"}}),
        AIError::redirectRefused(QStringLiteral("evil.example")));
}

TEST(ProviderErrorMapping, MatchesErrorCodesAsWholeNumbersOnly)
{
    // A retryable 429 must stay retryable when a number merely contains a billing code.
    EXPECT_EQ(mapped(429, R"({"error":{"message":"Used 21008 of your per-minute tokens"}})").errorCase(),
        AIError::Case::rateLimited);
    // In 110080 the code 1008 has digits on both sides, while in 21008 above a digit comes just
    // before it. Neither may count as a match.
    EXPECT_EQ(mapped(429, R"({"error":{"message":"Limit 110080 tokens per minute"}})").errorCase(),
        AIError::Case::rateLimited);
    EXPECT_EQ(mapped(429, R"({"error":{"message":"x","code":1113}})").errorCase(), AIError::Case::insufficientBalance);
    EXPECT_EQ(
        mapped(429, R"({"error":{"message":"code 1008: no money"}})").errorCase(), AIError::Case::insufficientBalance);
    EXPECT_TRUE(ProviderErrorMapping::containsAny({QStringLiteral("1211")}, QStringLiteral("error 1211.")));
    // 12110 has a digit after 1211, and 912118 has one on each side. The full stop in the line
    // above is no digit, so that one matches.
    EXPECT_FALSE(ProviderErrorMapping::containsAny({QStringLiteral("1211")}, QStringLiteral("12110 912118")));
    EXPECT_FALSE(ProviderErrorMapping::containsAny({}, QStringLiteral("anything")));
}

TEST(ProviderErrorMapping, ClassifiesStreamErrorsWithRedactedShortDetails)
{
    EXPECT_EQ(streamed(R"({"error":"overloaded"})"), AIError::providerUnavailable(QStringLiteral("Prov"), {}, false));
    EXPECT_EQ(streamed(R"({"error":{"message":"Rate limit reached"}})"),
        AIError::rateLimited(QStringLiteral("Prov"), std::nullopt, text("Rate limit reached")));
    EXPECT_EQ(streamed(R"({"error":{"message":"failed to generate"}})").errorCase(), AIError::Case::rateLimited);
    EXPECT_EQ(streamed(R"({"error":{"message":"x","type":"content_filter"}})"),
        AIError::contentBlocked(QStringLiteral("Prov"), text("content_filter")));
    EXPECT_EQ(streamed(R"({"error":{"message":"prompt is too long"}})").errorCase(), AIError::Case::contextTooLong);
    // With nothing to go on, the result is a network error with a fixed text, so the error still
    // has a detail.
    EXPECT_EQ(streamed(R"({})"), AIError::network(text("stream error"), false));

    // Two kinds of masking meet here. my-key-99 is masked because it is in the list of secrets;
    // the sk- key is not listed and must be caught by its form, with the word Bearer left in
    // place.
    const AIError echoed
        = streamed(R"({"error":{"message":"bad header Authorization: Bearer sk-abcdefghijklmnop and my-key-99"}})",
            {QStringLiteral("my-key-99")});
    EXPECT_EQ(echoed.detail(), QStringLiteral("bad header Authorization: Bearer ") + masked + QStringLiteral(" and ") + masked);
    // The message is 400 times 3, or 1200 characters. It is cut to 600 and an ellipsis is added,
    // which makes 601.
    const AIError longOne = streamed("{\"error\":{\"message\":\"" + QByteArray("ab ").repeated(400) + "\"}}");
    ASSERT_TRUE(longOne.detail());
    EXPECT_EQ(longOne.detail()->size(), 601);
    EXPECT_TRUE(longOne.detail()->endsWith(QChar(0x2026)));
}
