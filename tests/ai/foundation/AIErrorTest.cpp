/*
 * Pins down what AIError exposes to the rest of the program: a kind name, an exact user-facing
 * sentence, equality over the payload and an optional provider detail. One table drives the
 * factories through their message variants and also counts the distinct kinds. The summary test
 * then follows an error into AIErrorSummary and through JSON and back, where the kind and message
 * are required and the detail is optional.
 */
#include "ai/foundation/AIError.h"

#include "ai/foundation/AIErrorSummary.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace ai;

namespace {

struct MessageCase
{
    AIError error;
    const char16_t *kind;
    const char16_t *message;
};

} // namespace

// The comparison is on the full text, so a change of wording in AIError has to be made here as
// well.
TEST(AIError, EveryCaseHasItsKindAndExactMessage)
{
    const QString p = QStringLiteral("Acme");
    // Several rows separate an absent value from an empty or zero one. rateLimited with nullopt
    // says "shortly", but with 0 says "in 0 s."; unsupportedParameter with nullopt names no
    // parameter, but with a null QString prints empty quotes. The message code must therefore test
    // whether the optional holds a value, not whether that value is empty or zero. For network,
    // the flag alone decides between "Nothing was sent" and the warning that the request may have
    // been charged.
    const MessageCase cases[] = {
        {AIError::invalidCredentials(p), u"invalidCredentials", u"Acme did not accept this API key."},
        {AIError::permissionDenied(p), u"permissionDenied", u"This key is not allowed to use this model or region."},
        {AIError::insufficientBalance(p), u"insufficientBalance",
            u"Your Acme account has no available credit or has reached its spending limit."},
        {AIError::rateLimited(p, std::nullopt), u"rateLimited", u"Acme is limiting requests. Try again shortly."},
        {AIError::rateLimited(p, 0), u"rateLimited", u"Acme is limiting requests. Try again in 0 s."},
        {AIError::rateLimited(p, 42), u"rateLimited", u"Acme is limiting requests. Try again in 42 s."},
        {AIError::modelNotFound(QStringLiteral("m-1")), u"modelNotFound",
            u"The model \u201cm-1\u201d is not available on this connection. Choose another from the list or type an "
            u"ID."},
        {AIError::unsupportedParameter(QStringLiteral("top_p")), u"unsupportedParameter",
            u"The endpoint rejected the parameter \u201ctop_p\u201d. Edit the connection's Advanced settings."},
        {AIError::unsupportedParameter(QString()), u"unsupportedParameter",
            u"The endpoint rejected the parameter \u201c\u201d. Edit the connection's Advanced settings."},
        {AIError::unsupportedParameter(std::nullopt), u"unsupportedParameter",
            u"The endpoint rejected one of the request parameters."},
        {AIError::unsupportedContent(QStringLiteral("images")), u"unsupportedContent",
            u"This model does not accept images. Send the page as text or switch model."},
        {AIError::contextTooLong(), u"contextTooLong",
            u"This is more than the model can read at once. Choose fewer pages, let the app pick relevant pages, or "
            u"summarise the deck as a job."},
        {AIError::contentBlocked(p, QStringLiteral("safety")), u"contentBlocked",
            u"Acme declined to answer this request (safety)."},
        {AIError::contentBlocked(p), u"contentBlocked", u"Acme declined to answer this request."},
        {AIError::providerUnavailable(p, 503, true), u"providerUnavailable", u"Acme is temporarily unavailable."},
        {AIError::network(std::nullopt, true), u"network", u"Couldn't reach the AI service. Nothing was sent."},
        {AIError::network(std::nullopt, false), u"network",
            u"The connection was interrupted. The provider may already have processed (and charged for) this request."},
        {AIError::redirectRefused(QStringLiteral("evil.example")), u"redirectRefused",
            u"The endpoint redirected to evil.example. Update the base URL if that is intended."},
        {AIError::redirectRefused(std::nullopt), u"redirectRefused",
            u"The endpoint redirected to another address. Update the base URL if that is intended."},
        {AIError::redirectRefused(QString()), u"redirectRefused",
            u"The endpoint redirected to . Update the base URL if that is intended."},
        {AIError::insecureEndpoint(QStringLiteral("Use https.")), u"insecureEndpoint", u"Use https."},
        {AIError::invalidEndpoint(QStringLiteral("Use https.")), u"invalidEndpoint", u"Use https."},
        {AIError::malformedResponse(), u"malformedResponse",
            u"The endpoint did not reply in the expected format. Check the base URL and protocol."},
        {AIError::outputLimitRejected(QStringLiteral("max_tokens")), u"outputLimitRejected",
            u"The endpoint rejected the output limit (max_tokens). Lower the output limit or edit the connection."},
        {AIError::outputLimitRejected(std::nullopt), u"outputLimitRejected",
            u"The endpoint rejected the output limit. Lower the output limit or edit the connection."},
        {AIError::timeout(), u"timeout",
            u"The request timed out. The provider may already have processed (and charged for) it."},
        {AIError::offline(), u"offline", u"You're offline. Saved conversations are still readable."},
        {AIError::credentialUnavailable(), u"credentialUnavailable",
            u"The saved key could not be read. Enter it again."},
        {AIError::missingCredential(), u"missingCredential",
            u"This connection has no API key. Add one in AI Connections."},
        {AIError::cancelled(), u"cancelled", u"Stopped."},
    };
    // Rows such as the three rateLimited ones share a kind, and the set collapses them.
    QSet<QString> kinds;
    for (const MessageCase &c : cases) {
        // fromUtf16 without a length reads up to the terminating zero of the literal.
        EXPECT_EQ(c.error.kind(), QString::fromUtf16(c.kind));
        EXPECT_EQ(c.error.message(), QString::fromUtf16(c.message)) << c.error.kind().toStdString();
        kinds.insert(c.error.kind());
    }
    // The 30 rows cover 21 different kinds. A duplicate or misspelled kind name changes the
    // comparison above, and a new kind needs its own row and a higher count.
    EXPECT_EQ(kinds.size(), 21);
}

// Equality must look at the payload and not just at the kind or the message.
TEST(AIError, EqualityComparesEveryPayload)
{
    EXPECT_NE(AIError::network(std::nullopt, true), AIError::network(std::nullopt, false));
    // Both errors have the same kind, provider and status, so only the last flag can make them
    // differ.
    EXPECT_NE(AIError::providerUnavailable(QStringLiteral("A"), 503, true),
        AIError::providerUnavailable(QStringLiteral("A"), 503, false));
    // Two errors can show the same message, here "x", and still be unequal because their kinds
    // differ.
    EXPECT_NE(AIError::insecureEndpoint(QStringLiteral("x")), AIError::invalidEndpoint(QStringLiteral("x")));
    // A null QString inside the optional is still a value, so it is not equal to nullopt.
    EXPECT_NE(AIError::contextTooLong(QString()), AIError::contextTooLong(std::nullopt));
    EXPECT_EQ(AIError::rateLimited(QStringLiteral("A"), 3, QStringLiteral("d")),
        AIError::rateLimited(QStringLiteral("A"), 3, QStringLiteral("d")));
}

// For contentBlocked the reason doubles as the provider detail. invalidEndpoint returns nothing
// although it carries text, since that text is its message and not something the provider said.
TEST(AIError, ProviderDetailComesFromDetailOrReason)
{
    EXPECT_EQ(AIError::network(QStringLiteral("reset"), false).providerDetail(), QStringLiteral("reset"));
    EXPECT_EQ(AIError::contentBlocked(QStringLiteral("A"), QStringLiteral("r")).providerDetail(), QStringLiteral("r"));
    EXPECT_FALSE(AIError::providerUnavailable(QStringLiteral("A"), 500, false).providerDetail());
    EXPECT_FALSE(AIError::invalidEndpoint(QStringLiteral("x")).providerDetail());
    EXPECT_FALSE(AIError::cancelled().providerDetail());
}

// The summary keeps the kind, message and detail as plain data. An absent detail leaves no key
// behind, so decoding yields an absent detail again and the two summaries compare equal.
TEST(AIErrorSummary, StoredFormLeavesAbsentDetailOut)
{
    const AIErrorSummary plain = AIErrorSummary::from(AIError::timeout());
    EXPECT_EQ(plain.kind, QStringLiteral("timeout"));
    EXPECT_FALSE(plain.toJson().contains(QStringLiteral("detail")));
    EXPECT_EQ(AIErrorSummary::fromJson(plain.toJson()).value(), plain);

    const AIErrorSummary detailed = AIErrorSummary::from(AIError::malformedResponse(QStringLiteral("<html>")));
    // The detail is carried over unchanged, markup included, so whoever displays it gets the raw
    // text.
    EXPECT_EQ(detailed.detail, QStringLiteral("<html>"));
    EXPECT_EQ(AIErrorSummary::fromJson(detailed.toJson()).value(), detailed);

    // A literal with a syntax error would decode as an empty object, which also lacks the kind and
    // message. The two failing cases below therefore prove something only while their JSON is
    // valid.
    const auto parse
        = [](const char *json) { return AIErrorSummary::fromJson(QJsonDocument::fromJson(json).object()); };
    EXPECT_FALSE(parse(R"({"message":"m"})").ok());
    EXPECT_FALSE(parse(R"({"kind":"k"})").ok());
    // Unknown keys are ignored instead of failing the decode.
    EXPECT_TRUE(parse(R"({"kind":"k","message":"m","extra":1})").ok());
}
