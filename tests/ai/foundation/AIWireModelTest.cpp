/*
 * Checks the small value types that carry messages, usage figures, finish reasons, citations,
 * roles and stream events, mostly by decoding JSON and encoding it again. A rule shared by several
 * of them is that an absent figure or field stays absent: it is neither turned into zero nor
 * written out. Decoding is strict about required keys and value types, and reports failure through
 * the result instead of substituting a default.
 */
#include "ai/foundation/AIContentPart.h"
#include "ai/foundation/AIFinishReason.h"
#include "ai/foundation/AIRole.h"
#include "ai/foundation/AIStreamEvent.h"
#include "ai/foundation/AIUsage.h"
#include "ai/foundation/NativeCitation.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace ai;

namespace {

// Text that does not parse becomes an empty object, so a typo in a test's JSON looks like missing
// keys rather than a syntax error.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

TEST(AIWireModel, PlainTextJoinsPartsWithABlankLine)
{
    const QList<AIContentPart> parts {AIContentPart::text(QStringLiteral("A")),
        AIContentPart::image(QByteArray("\x89PNG"), QStringLiteral("image/png")),
        AIContentPart::pdf(QByteArray("%PDF"), QStringLiteral("deck.pdf"))};
    // Binary parts are reduced to a tag: the image bytes are not shown, and the PDF keeps its file
    // name. The blank line stands between parts, not after the last one.
    EXPECT_EQ(plainText(parts), QStringLiteral("A\n\n[image]\n\n[pdf: deck.pdf]"));
    EXPECT_EQ(plainText({}), QString());
    EXPECT_EQ(plainText({AIContentPart::sourceDocument(
                  QStringLiteral("p3"), QStringLiteral("Intro"), QStringLiteral("Hello"))}),
        QStringLiteral("SOURCE [p3] \u2014 Intro\n<<<\nHello\n>>>"));
}

TEST(AIWireModel, UsageAddingIsSymmetricAndKeepsAbsentFiguresAbsent)
{
    AIUsage reported;
    reported.inputTokens = 10;
    reported.source = AIUsage::Source::reported;
    reported.requestCount = 1;
    AIUsage unavailable;
    unavailable.source = AIUsage::Source::unavailable;
    unavailable.requestCount = 2;

    const AIUsage sum = reported.adding(unavailable);
    // The sum must not depend on the order, as the two sides differ in both source and known
    // figures.
    EXPECT_EQ(sum, unavailable.adding(reported));
    // 10 plus an absent figure stays 10, while the output count, absent on both sides, stays
    // absent instead of becoming 0.
    EXPECT_EQ(sum.inputTokens, 10);
    EXPECT_FALSE(sum.outputTokens);
    EXPECT_FALSE(sum.costUSD);
    // Mixing a reported with an unavailable source gives an estimate, because the 10 tokens cover
    // one of the three requests counted.
    EXPECT_EQ(sum.source, AIUsage::Source::estimated);
    EXPECT_EQ(sum.requestCount, 3);

    AIUsage other = reported;
    other.costUSD = 0.25;
    const AIUsage both = reported.adding(other);
    EXPECT_EQ(both.source, AIUsage::Source::reported);
    EXPECT_EQ(both.inputTokens, 20);
    // The cost is known on one side and is carried over as it is. 0.25 is exact in binary, so
    // plain equality works here.
    EXPECT_EQ(both.costUSD, 0.25);
    // Two equal sources keep their source, here and in the estimated pair below.
    EXPECT_EQ(unavailable.adding(unavailable).source, AIUsage::Source::unavailable);
    AIUsage estimated = reported;
    estimated.source = AIUsage::Source::estimated;
    EXPECT_EQ(estimated.adding(estimated).source, AIUsage::Source::estimated);
}

TEST(AIWireModel, UsageJsonRoundTripsAndRequiresSourceAndCount)
{
    AIUsage usage;
    usage.outputTokens = 7;
    usage.costUSD = 0.5;
    usage.source = AIUsage::Source::reported;
    usage.requestCount = 1;
    const QJsonObject json = usage.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("inputTokens")));
    EXPECT_EQ(AIUsage::fromJson(json).value(), usage);
    // The four failures are a missing source, a missing count, an unknown source name and a count
    // given as a string, which is not converted.
    EXPECT_FALSE(AIUsage::fromJson(object(R"({"requestCount":1})")).ok());
    EXPECT_FALSE(AIUsage::fromJson(object(R"({"source":"reported"})")).ok());
    EXPECT_FALSE(AIUsage::fromJson(object(R"({"source":"guessed","requestCount":1})")).ok());
    EXPECT_FALSE(AIUsage::fromJson(object(R"({"source":"reported","requestCount":"1"})")).ok());
}

TEST(AIWireModel, FinishReasonSingleKeyCaseObjects)
{
    struct Case
    {
        // An empty expected value means that decoding has to fail.
        const char *json;
        std::optional<AIFinishReason> expected;
    };
    // Exactly one known key must be present. Unknown keys are left out of the count, so "stop"
    // beside "surprise" decodes, while "stop" beside "length" or no known key at all fails. The
    // value must be an object, with its detail under "_0": optional for contentFilter, required
    // for other.
    const Case cases[] = {
        {R"({"stop":{}})", AIFinishReason::stop()},
        {R"({"length":{}})", AIFinishReason::length()},
        {R"({"refusal":{}})", AIFinishReason::refusal()},
        {R"({"contentFilter":{}})", AIFinishReason::contentFilter()},
        {R"({"contentFilter":{"_0":"violence"}})", AIFinishReason::contentFilter(QStringLiteral("violence"))},
        {R"({"other":{"_0":"tool_calls"}})", AIFinishReason::other(QStringLiteral("tool_calls"))},
        {R"({"stop":{},"surprise":1})", AIFinishReason::stop()},
        {R"({"stop":{},"length":{}})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"surprise":{}})", std::nullopt},
        {R"({"other":{}})", std::nullopt},
        {R"({"stop":true})", std::nullopt},
        {R"({"contentFilter":{"_0":3}})", std::nullopt},
    };
    for (const Case &c : cases) {
        auto decoded = AIFinishReason::fromJson(object(c.json));
        // Stops the test on a mismatch, so value() below is reached just for a successful decode.
        ASSERT_EQ(decoded.ok(), c.expected.has_value()) << c.json;
        if (c.expected) {
            EXPECT_EQ(decoded.value(), *c.expected) << c.json;
            EXPECT_EQ(AIFinishReason::fromJson(c.expected->toJson()).value(), *c.expected) << c.json;
        }
    }
    EXPECT_EQ(AIFinishReason::fromJson(object(R"({"stop":{},"length":{}})")).error().description,
        QStringLiteral("Invalid number of keys found, expected one."));
    // A missing detail is written as an empty object, not as a null "_0".
    EXPECT_EQ(AIFinishReason::contentFilter().toJson(), object(R"({"contentFilter":{}})"));
    EXPECT_EQ(AIFinishReason::other(QStringLiteral("x")).toJson(), object(R"({"other":{"_0":"x"}})"));
}

TEST(AIWireModel, NativeCitationNeedsOnlyAnswerOffset)
{
    auto only = NativeCitation::fromJson(object(R"({"answerOffset":12})"));
    ASSERT_TRUE(only.ok());
    EXPECT_EQ(only->answerOffset, 12);
    EXPECT_FALSE(only->documentIndex || only->documentTitle || only->citedText || only->startPage || only->endPage);
    EXPECT_FALSE(NativeCitation::fromJson(object(R"({"documentIndex":1})")).ok());
    // An optional key may be left out, but once present it must have the right type: the string
    // "2" fails the whole citation instead of being dropped.
    EXPECT_FALSE(NativeCitation::fromJson(object(R"({"answerOffset":1,"startPage":"2"})")).ok());

    NativeCitation full {1, QStringLiteral("Deck"), QStringLiteral("quote"), 2, 3, 40};
    EXPECT_EQ(NativeCitation::fromJson(full.toJson()).value(), full);
    EXPECT_FALSE(NativeCitation {}.toJson().contains(QStringLiteral("documentTitle")));
}

TEST(AIWireModel, RoleRawStrings)
{
    EXPECT_EQ(toJson(AIRole::notice), QJsonValue(QStringLiteral("notice")));
    EXPECT_EQ(aiRoleFromJson(QJsonValue(QStringLiteral("assistant"))).value(), AIRole::assistant);
    // Raw names are case-sensitive. The raw lookup returns an empty optional, while the JSON
    // variant below reports an error for unknown names and for values that are not strings.
    EXPECT_FALSE(aiRoleFromRaw(QStringLiteral("Assistant")));
    EXPECT_FALSE(aiRoleFromJson(QJsonValue(QStringLiteral("tool"))).ok());
    EXPECT_FALSE(aiRoleFromJson(QJsonValue(3)).ok());
}

TEST(AIWireModel, EventsCompareByCaseAndPayload)
{
    const AIStreamEvent a {AIStreamEvent::TextDelta {QStringLiteral("x")}};
    EXPECT_EQ(a, (AIStreamEvent {AIStreamEvent::TextDelta {QStringLiteral("x")}}));
    // The same text in another kind of event is not equal, so the kind takes part in the
    // comparison.
    EXPECT_NE(a, (AIStreamEvent {AIStreamEvent::ReasoningDelta {QStringLiteral("x")}}));
    // Replay items compare byte by byte: "{}" and "{ }" mean the same JSON but count as different.
    EXPECT_NE((AIStreamEvent {AIStreamEvent::ReplayItem {QByteArray("{}")}}),
        (AIStreamEvent {AIStreamEvent::ReplayItem {QByteArray("{ }")}}));
}
