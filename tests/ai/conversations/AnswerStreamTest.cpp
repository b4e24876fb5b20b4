// Answers streamed into the conversation store through the real AI client from the HTTPS test
// server: the providers' documented streams of all four protocols, finish reasons, provider
// errors, a dropped connection, a stall that the learner stops, the timing of streaming saves and
// hostile answers. The finished text must equal what the provider's official SDK
// (tools/provider-sdk-peer) assembles from the same bytes; without the peer that half is skipped
// (and fails under CI=true).

#include "StreamTestSupport.h"
#include "ai/client/ProviderSdkPeer.h"
#include "ai/practice/PracticeJson.h"
#include "core/Graphemes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace ai::conversations;
using namespace streamtest;
using ai::AIStreamEvent;

namespace {

struct DocumentedAnswer
{
    const char *name;
    ai::AIWireProtocol protocol;
    const char *geminiAPI;
    const char *peerProtocol;
    const char *fixture;
    const char *text;
    bool hasReasoning;
};

const DocumentedAnswer documentedAnswers[] = {
    {"ChatCompletions", ai::AIWireProtocol::openAIChat, "", "openAIChat", "chat-completions-stream.txt",
        "Hello! How can I assist you today?", false},
    {"Responses", ai::AIWireProtocol::openAIResponses, "", "openAIResponses", "responses-stream.txt",
        "Hi there! How can I assist you today?", true},
    {"AnthropicMessages", ai::AIWireProtocol::anthropicMessages, "", "anthropicMessages",
        "anthropic-messages-stream.txt", "Hello!", true},
    {"GeminiGenerateContent", ai::AIWireProtocol::gemini, "generateContent", "geminiGenerate",
        "gemini-generate-stream.txt",
        "AI learns patterns from data and uses them to make predictions \u2014 like guessing the next word, or "
        "spotting a cat in a photo. \u00dcn\u00efc\u00f6d\u00e9 \u2713 \U0001F9E0",
        true},
    {"GeminiInteractions", ai::AIWireProtocol::gemini, "interactions", "geminiInteractions",
        "gemini-interactions-stream.txt",
        "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25", true},
};

QByteArray fixtureBytes(const char *name)
{
    QFile file(QStringLiteral(VARNEL_AI_FIXTURES "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The text the SDK assembles from the same reads, or why the installed peer failed.
std::variant<QString, std::string> sdkText(const char *protocol, const std::vector<std::string> &pieces)
{
    QJsonArray reads;
    for (const std::string &piece : pieces)
        reads.append(QString::fromLatin1(QByteArray::fromStdString(piece).toBase64()));
    const auto assembled = aitest::assembleWithProviderSdk(protocol, reads);
    if (const auto *failure = std::get_if<std::string>(&assembled))
        return *failure;
    return std::get<QJsonObject>(assembled).value(QLatin1String("text")).toString();
}

class DocumentedAnswers : public testing::TestWithParam<DocumentedAnswer>
{
};

std::string chatChunk(const std::string &delta, const std::string &finish = "null")
{
    return "data: {\"id\":\"c1\",\"model\":\"m-served\",\"choices\":[{\"index\":0,\"delta\":" + delta
        + ",\"finish_reason\":" + finish + "}]}\n\n";
}

std::string chatText(const std::string &text)
{
    return chatChunk("{\"content\":\"" + text + "\"}");
}

// A Chat Completions answer: the texts, then the finish reason (JSON), then [DONE].
std::string chatAnswer(const std::vector<std::string> &texts, const std::string &finish = "\"stop\"")
{
    std::string body = chatChunk("{\"role\":\"assistant\",\"content\":\"\"}");
    for (const std::string &text : texts)
        body += chatText(text);
    body += chatChunk("{}", finish);
    return body + "data: [DONE]\n\n";
}

class AnswerStreamTest : public ::testing::Test, public StreamFixture
{
};

} // namespace

TEST_P(DocumentedAnswers, FinishLikeTheProvidersSdkAssemblesThem)
{
    const DocumentedAnswer &documented = GetParam();
    StreamFixture fixture;
    const ai::AIConnection connection
        = fixture.saveConnection(documented.protocol, true, QString::fromLatin1(documented.geminiAPI));
    const std::vector<std::string> pieces = piecesOf(fixtureBytes(documented.fixture));
    fixture.answerWith(fixture.replay(pieces, 1ms));
    const QUuid answerID = fixture.ask(connection);

    ASSERT_TRUE(fixture.stream(answerID, connection));
    const AIMessage answer = *fixture.message(answerID);
    EXPECT_EQ(answer.state, AIMessageState::Complete) << messageStateName(answer.state).toStdString();
    EXPECT_EQ(answer.text, QString::fromUtf8(documented.text));
    EXPECT_FALSE(answer.error.has_value());
    EXPECT_TRUE(answer.serverModel.has_value());
    ASSERT_TRUE(answer.usage.has_value());
    EXPECT_TRUE(answer.usage->inputTokens || answer.usage->outputTokens);
    EXPECT_EQ(answer.grounding, ai::grounding::GroundingBadge::GeneralKnowledge);
    // This connection echoes reasoning: what was thought is kept with the answer, and only there.
    EXPECT_EQ(answer.reasoningEcho.has_value(), documented.hasReasoning);
    EXPECT_TRUE(fixture.store->reasoningPreview().isEmpty());
    const auto saved = fixture.saved(fixture.store->currentConversation()->id);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->messages.last(), answer);

    if (const std::string missing = aitest::providerSdkPeerMissing(); !missing.empty()) {
        if (qgetenv("CI") == "true")
            FAIL() << "the provider SDK peer is required under CI: " << missing;
        GTEST_SKIP() << missing;
    }
    const auto sdk = sdkText(documented.peerProtocol, pieces);
    if (const auto *failure = std::get_if<std::string>(&sdk))
        FAIL() << *failure;
    EXPECT_EQ(answer.text, std::get<QString>(sdk));
}

INSTANTIATE_TEST_SUITE_P(ProviderDocumentation, DocumentedAnswers, testing::ValuesIn(documentedAnswers),
    [](const testing::TestParamInfo<DocumentedAnswer> &info) { return std::string(info.param.name); });

TEST_F(AnswerStreamTest, EndsInTheStateItsFinishReasonGives)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> texts;
        std::string finish;
        AIMessageState state;
        std::optional<QString> errorKind;
    };
    const Case cases[] = {
        {"stop", {"Quick", "sort."}, "\"stop\"", AIMessageState::Complete, std::nullopt},
        {"length", {"Quick", "sort"}, "\"length\"", AIMessageState::Truncated, std::nullopt},
        {"content filter", {"Quick"}, "\"content_filter\"", AIMessageState::Blocked, QStringLiteral("contentBlocked")},
        {"other", {"Quick"}, "\"tool_calls\"", AIMessageState::Complete, std::nullopt},
        // A finish reason gives a final state: no text is then no empty-answer failure.
        {"stop without text", {}, "\"stop\"", AIMessageState::Complete, std::nullopt},
    };
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answerWith(replay({chatAnswer(c.texts, c.finish)}));
        const QUuid answerID = ask(connection);
        ASSERT_TRUE(stream(answerID, connection));
        const AIMessage answer = *message(answerID);
        EXPECT_EQ(answer.state, c.state) << messageStateName(answer.state).toStdString();
        EXPECT_EQ(answer.error ? std::optional(answer.error->kind) : std::nullopt, c.errorKind);
        EXPECT_EQ(answer.serverModel, QStringLiteral("m-served"));
        // No provider usage: estimated from the request and the answer.
        ASSERT_TRUE(answer.usage.has_value());
        EXPECT_EQ(answer.usage->source, ai::AIUsage::Source::estimated);
        EXPECT_GT(*answer.usage->inputTokens, 0);
    }
}

TEST_F(AnswerStreamTest, ProviderFailuresEndTheAnswerWithTheirError)
{
    struct Case
    {
        const char *name;
        httplib::Server::Handler handler;
        AIMessageState state;
        QString kind;
        QString text;
    };
    const std::string partial = chatChunk("{\"role\":\"assistant\",\"content\":\"\"}") + chatText("Quicksort picks");
    const std::vector<Case> cases = {
        {"rate limited", server.rateLimited("1", R"({"error":{"message":"Slow down"}})"), AIMessageState::Failed,
            QStringLiteral("rateLimited"), QString()},
        {"overloaded",
            server.status(529, R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})", {},
                "application/json"),
            AIMessageState::Failed, QStringLiteral("providerUnavailable"), QString()},
        {"dropped mid-answer", dropAfter(partial), AIMessageState::Interrupted, QStringLiteral("network"),
            QStringLiteral("Quicksort picks")},
        {"empty stream", replay({"data: [DONE]\n\n"}), AIMessageState::Failed, QStringLiteral("empty"), QString()},
    };
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answerWith(c.handler);
        const QUuid answerID = ask(connection);
        ASSERT_TRUE(stream(answerID, connection));
        const AIMessage answer = *message(answerID);
        ASSERT_TRUE(answer.error.has_value());
        EXPECT_EQ(answer.state, c.state) << answer.error->kind.toStdString();
        EXPECT_EQ(answer.error->kind, c.kind);
        EXPECT_FALSE(answer.error->message.isEmpty());
        EXPECT_EQ(answer.text, c.text);
        EXPECT_EQ(saved(store->currentConversation()->id)->messages.last(), answer);
    }
}

TEST_F(AnswerStreamTest, StopEndsAStalledAnswerStoppedWithItsTextOrFailedWithout)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    const std::string opening = chatChunk("{\"role\":\"assistant\",\"content\":\"\"}");
    for (const bool withText : {true, false}) {
        SCOPED_TRACE(withText ? "with text" : "without text");
        answerWith(stallAfter(opening + (withText ? chatText("Quicksort") : std::string())));
        const QUuid answerID = ask(connection);
        store->startStream(request(), connection, answerID, false);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return message(answerID)->state == AIMessageState::Streaming
                    && (!withText || !message(answerID)->text.isEmpty());
            },
            30000));
        store->cancelStreamTask();
        ASSERT_TRUE(waitUntilEnded());
        const AIMessage answer = *message(answerID);
        if (withText) {
            EXPECT_EQ(answer.state, AIMessageState::StoppedByUser);
            EXPECT_EQ(answer.text, QStringLiteral("Quicksort"));
            EXPECT_FALSE(answer.error.has_value());
        } else {
            EXPECT_EQ(answer.state, AIMessageState::Failed);
            ASSERT_TRUE(answer.error.has_value());
            EXPECT_EQ(answer.error->kind, QStringLiteral("cancelled"));
            EXPECT_EQ(answer.error->message, QStringLiteral("Stopped."));
        }
        EXPECT_FALSE(store->streamTask().has_value());
        EXPECT_EQ(saved(store->currentConversation()->id)->messages.last(), answer);
    }
}

TEST_F(AnswerStreamTest, AnAnswerLeftForAnotherConversationIsStoppedAndSavedIntoItsOwnFile)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    answerWith(stallAfter(chatChunk("{\"role\":\"assistant\",\"content\":\"\"}") + chatText("Partial")));
    const QUuid answerID = ask(connection);
    const QUuid leftID = store->currentConversation()->id;
    store->startStream(request(), connection, answerID, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return message(answerID)->text == QStringLiteral("Partial"); }, 30000));

    store->newConversation(ai::ConversationScope {});
    // The learner may ask again at once; the old stream's end changes nothing here.
    EXPECT_FALSE(store->inFlightMessageID().has_value());
    const AIConversation opened = *store->currentConversation();
    QTest::qWait(200);
    EXPECT_EQ(*store->currentConversation(), opened);

    const auto left = saved(leftID);
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->messages.last().state, AIMessageState::StoppedByUser);
    EXPECT_EQ(left->messages.last().text, QStringLiteral("Partial"));
    store->openConversation(leftID);
    EXPECT_EQ(message(answerID)->state, AIMessageState::StoppedByUser);
}

TEST_F(AnswerStreamTest, NativeCitationsReplaceCheckedOnesInPlaceOrFollowThem)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::anthropicMessages);
    ai::grounding::SourcePack pack = conversationtest::pack(5);
    ai::grounding::SourceChunk nine = pack.chunks.first();
    nine.marker = QStringLiteral("p9");
    nine.ref.locator = ai::grounding::SourceLocator::page(9);
    pack.chunks.append(nine);
    const auto citation = [](int document, const char *text, int start) {
        return "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{"
               "\"type\":\"citations_delta\",\"citation\":{\"type\":\"page_location\",\"cited_text\":\""
            + std::string(text) + "\",\"document_index\":" + std::to_string(document)
            + ",\"document_title\":\"Sorting\",\"start_page_number\":" + std::to_string(start)
            + ",\"end_page_number\":" + std::to_string(start + 1) + "}}}\n\n";
    };
    const auto text = [](const char *piece) {
        return "event: content_block_delta\ndata: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{"
               "\"type\":\"text_delta\",\"text\":\""
            + std::string(piece) + "\"}}\n\n";
    };
    std::string body = "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"id\":\"m1\","
                       "\"type\":\"message\",\"role\":\"assistant\",\"content\":[],\"model\":\"claude-test\","
                       "\"usage\":{\"input_tokens\":40,\"output_tokens\":1}}}\n\n"
                       "event: content_block_start\ndata: {\"type\":\"content_block_start\",\"index\":0,"
                       "\"content_block\":{\"type\":\"text\",\"text\":\"\"}}\n\n";
    body += text("Quicksort picks a pivot [p3]. ");
    body += citation(0, "Quicksort picks a pivot.", 3);
    body += citation(1, "Quicksort picks a pivot.", 9);
    body += "event: content_block_stop\ndata: {\"type\":\"content_block_stop\",\"index\":0}\n\n"
            "event: message_delta\ndata: {\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"},"
            "\"usage\":{\"output_tokens\":12}}\n\n"
            "event: message_stop\ndata: {\"type\":\"message_stop\"}\n\n";
    answerWith(replay({body}));
    const QUuid answerID = ask(connection, MessageKind::chat(), pack);
    store->setNativeMarkers(answerID, {QStringLiteral("p3"), QStringLiteral("p9")});
    ASSERT_TRUE(stream(answerID, connection));

    const AIMessage answer = *message(answerID);
    EXPECT_EQ(answer.state, AIMessageState::Complete) << answer.error->message.toStdString() << posts();
    ASSERT_EQ(answer.citations.size(), 2);
    EXPECT_EQ(answer.citations[0].marker, QStringLiteral("p3"));
    EXPECT_EQ(answer.citations[1].marker, QStringLiteral("p9"));
    EXPECT_EQ(answer.grounding, ai::grounding::GroundingBadge::CourseMaterial);
    EXPECT_EQ(answer.usage->inputTokens, 40);
    EXPECT_EQ(answer.usage->outputTokens, 12);
    EXPECT_EQ(answer.usage->source, ai::AIUsage::Source::reported);
}

TEST_F(AnswerStreamTest, PracticeAnswersThatDoNotParseBecomeTextOnlyWhenComplete)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    for (const char *finish : {"\"stop\"", "\"length\""}) {
        SCOPED_TRACE(finish);
        answerWith(replay({chatAnswer({"Not JSON at all"}, finish)}));
        const QUuid answerID = ask(connection, MessageKind::practiceSet());
        ASSERT_TRUE(stream(answerID, connection));
        const AIMessage answer = *message(answerID);
        const bool complete = std::string(finish) == "\"stop\"";
        EXPECT_EQ(answer.kind, complete ? MessageKind::chat() : MessageKind::practiceSet());
        EXPECT_EQ(answer.adaptationNotes,
            complete ? QStringList {QStringLiteral(
                "Could not build an interactive set from this answer; it is shown as text.")}
                     : QStringList {});
        EXPECT_FALSE(answer.structured.has_value());
    }
}

// Saves while streaming follow the store's clock: the first event at once, then only once more
// than 2.0 s have passed since the last streaming save.
TEST_F(AnswerStreamTest, SavesWhileStreamingAtMostOncePerTwoSeconds)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    answerWith(stallAfter(std::string()));
    const QUuid answerID = ask(connection);
    const QUuid conversationID = store->currentConversation()->id;
    store->startStream(request(), connection, answerID, false);
    const auto savedText = [&] { return saved(conversationID)->messages.last().text; };
    struct Step
    {
        qint64 advance;
        const char *piece;
        const char *savedAfter;
    };
    const Step steps[] = {
        {0, "a", "a"}, // the first event saves at once
        {1900, "b", "a"},
        {100, "c", "a"}, // exactly 2.0 s: no save
        {1, "d", "abcd"},
        {1000, "e", "abcd"},
        {1001, "f", "abcdef"},
    };
    for (const Step &step : steps) {
        advance(step.advance);
        store->applyStreamEvent(
            AIStreamEvent {AIStreamEvent::TextDelta {QString::fromLatin1(step.piece)}}, answerID, connection);
        EXPECT_EQ(savedText(), QString::fromLatin1(step.savedAfter)) << step.piece;
    }
    store->cancelStreamTask();
    ASSERT_TRUE(waitUntilEnded());
    EXPECT_EQ(saved(conversationID)->messages.last().state, AIMessageState::StoppedByUser);
}

TEST_F(AnswerStreamTest, EventsApplyInPlaceAsTheirTableSays)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    answerWith(stallAfter(std::string()));
    const QUuid answerID = ask(connection);
    store->startStream(request(), connection, answerID, false);
    const auto apply = [&](AIStreamEvent::Started started) {
        store->applyStreamEvent(AIStreamEvent {std::move(started)}, answerID, connection);
    };
    store->applyStreamEvent(
        AIStreamEvent {AIStreamEvent::ReasoningDelta {QString(1000, QLatin1Char('r'))}}, answerID, connection);
    EXPECT_EQ(message(answerID)->state, AIMessageState::Streaming);
    EXPECT_EQ(store->reasoningPreview().value(answerID), QString(600, QLatin1Char('r')));
    apply({QStringLiteral("served-1"), std::nullopt});
    apply({std::nullopt, QStringLiteral("req")});
    EXPECT_EQ(message(answerID)->serverModel, QStringLiteral("served-1"));

    ai::AIUsage first;
    first.inputTokens = 10;
    first.outputTokens = 5;
    first.source = ai::AIUsage::Source::estimated;
    first.requestCount = 7;
    ai::AIUsage second;
    second.outputTokens = 9;
    second.costUSD = std::numeric_limits<double>::quiet_NaN();
    for (const ai::AIUsage &usage : {first, second})
        store->applyStreamEvent(AIStreamEvent {AIStreamEvent::Usage {usage}}, answerID, connection);
    const ai::AIUsage merged = *message(answerID)->usage;
    EXPECT_EQ(merged.inputTokens, 10);
    EXPECT_EQ(merged.outputTokens, 9);
    EXPECT_FALSE(merged.costUSD.has_value()); // a cost that is not a number never reaches the file
    EXPECT_EQ(merged.source, ai::AIUsage::Source::reported);
    EXPECT_EQ(merged.requestCount, 1);

    store->applyStreamEvent(
        AIStreamEvent {AIStreamEvent::Finished {ai::AIFinishReason::contentFilter()}}, answerID, connection);
    EXPECT_EQ(message(answerID)->state, AIMessageState::Blocked);
    EXPECT_FALSE(message(answerID)->error->detail.has_value());
    store->applyStreamEvent(
        AIStreamEvent {AIStreamEvent::ReasoningDelta {QStringLiteral("more")}}, answerID, connection);
    EXPECT_EQ(message(answerID)->state, AIMessageState::Blocked);
    store->applyStreamEvent(AIStreamEvent {AIStreamEvent::TextDelta {QStringLiteral("x")}}, answerID, connection);
    EXPECT_EQ(message(answerID)->state, AIMessageState::Streaming);

    ai::AIObservedAdaptations adaptations;
    adaptations.noStreamOptions = true;
    store->applyStreamEvent(
        AIStreamEvent {AIStreamEvent::Adaptation {QStringLiteral("Sent without stream options."), adaptations}},
        answerID, connection);
    EXPECT_EQ(connections->connection(connection.id)->observedAdaptations, adaptations);
    EXPECT_EQ(message(answerID)->adaptationNotes, QStringList {QStringLiteral("Sent without stream options.")});
    // An event for a message that is not in flight changes nothing.
    const AIConversation before = *store->currentConversation();
    store->applyStreamEvent(
        AIStreamEvent {AIStreamEvent::TextDelta {QStringLiteral("y")}}, conversationtest::uuid(99), connection);
    EXPECT_EQ(*store->currentConversation(), before);
    store->cancelStreamTask();
    ASSERT_TRUE(waitUntilEnded());
    EXPECT_TRUE(saved(store->currentConversation()->id).has_value());
}

TEST(ReasoningPreview, KeepsTheLastCharactersCountedAsTheLearnerSeesThem)
{
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA"); // one character, four code units
    const QString accented = QStringLiteral("e\u0301");
    EXPECT_EQ(AIConversationStore::graphemeSuffix(QString(10, QLatin1Char('x')), 600), QString(10, QLatin1Char('x')));
    EXPECT_EQ(AIConversationStore::graphemeSuffix(QStringLiteral("ab") + accented.repeated(600), 600),
        accented.repeated(600));
    EXPECT_EQ(AIConversationStore::graphemeSuffix(QStringLiteral("z") + flag.repeated(5), 3), flag.repeated(3));
    EXPECT_EQ(AIConversationStore::graphemeHead(accented.repeated(50000), 40000), accented.repeated(40000));
    // Against a walk over the whole text, where flags pair from the start of their run.
    const QString loneIndicator = QStringLiteral("\U0001F1E6");
    const QStringList texts {QString(loneIndicator + flag.repeated(700)),
        QString(QStringLiteral("x") + flag.repeated(701)),
        QString(accented.repeated(300) + QStringLiteral("\U0001F469\u200D\U0001F52C").repeated(400))};
    for (const QString &text : texts) {
        const std::vector<qsizetype> bounds = core::graphemeBoundaries(text);
        const qsizetype start = bounds[bounds.size() - 1 - 600];
        EXPECT_EQ(AIConversationStore::graphemeSuffix(text, 600), text.mid(start));
    }
    EXPECT_EQ(AIConversationStore::graphemeHead(QStringLiteral("abc"), 40000), QStringLiteral("abc"));
}

TEST_F(AnswerStreamTest, AHugeAnswerOfManyDeltasAndOddCharactersIsSavedAndReadBack)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    // 100,000 deltas of 20 bytes: 2,000,000 bytes of answer, with NUL and U+FFFF among them.
    std::string body = chatChunk("{\"role\":\"assistant\",\"content\":\"\"}");
    for (int i = 0; i < 100000; ++i)
        body += chatText("\\u0000quick\\uffffsort p" + std::to_string(100000 + i).substr(1));
    body += chatChunk("{}", "\"stop\"") + "data: [DONE]\n\n";
    std::vector<std::string> chunks;
    for (size_t at = 0; at < body.size(); at += 65536)
        chunks.push_back(body.substr(at, 65536));
    answerWith(replay(chunks));
    const QUuid answerID = ask(connection);
    ASSERT_TRUE(stream(answerID, connection));

    const AIMessage answer = *message(answerID);
    EXPECT_EQ(answer.state, AIMessageState::Complete);
    EXPECT_EQ(answer.text.toUtf8().size(), 100000 * 20);
    EXPECT_EQ(answer.text.left(18), QChar(0) + QStringLiteral("quick") + QChar(0xFFFF) + QStringLiteral("sort p00000"));
    const QUuid conversationID = store->currentConversation()->id;
    store->newConversation(ai::ConversationScope {});
    store->openConversation(conversationID);
    ASSERT_TRUE(message(answerID).has_value());
    EXPECT_EQ(*message(answerID), answer);
}

TEST_F(AnswerStreamTest, ARefusalOfImagesIsRememberedOnlyWhenImagesWent)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    answerWith(server.status(
        400, R"({"error":{"message":"This model does not support image input."}})", {}, "application/json"));
    for (const bool withImages : {false, true}) {
        SCOPED_TRACE(withImages ? "with images" : "without images");
        ai::grounding::SourcePack pack = conversationtest::pack(withImages ? 7 : 6);
        pack.includesImages = withImages;
        const QUuid answerID = ask(connection, MessageKind::chat(), pack);
        ASSERT_TRUE(stream(answerID, connection));
        const AIMessage answer = *message(answerID);
        EXPECT_EQ(answer.state, AIMessageState::Failed);
        EXPECT_EQ(answer.error->kind, QStringLiteral("unsupportedContent"));
        const auto observed = connections->connection(connection.id)->observedCapabilities;
        EXPECT_EQ(observed.contains(QStringLiteral("m-test")), withImages);
        if (withImages)
            EXPECT_EQ(observed.value(QStringLiteral("m-test")).imageInput, ai::Tri::no);
    }
}

TEST_F(AnswerStreamTest, ReasoningIsKeptCutToFortyThousandCharactersOnlyForEchoingConnections)
{
    for (const bool echoes : {true, false}) {
        SCOPED_TRACE(echoes ? "echoes" : "does not echo");
        const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat, echoes);
        answerWith(stallAfter(std::string()));
        const QUuid answerID = ask(connection);
        store->startStream(request(), connection, answerID, false);
        const QString thought = QStringLiteral("e\u0301").repeated(50000);
        store->applyStreamEvent(AIStreamEvent {AIStreamEvent::ReasoningDelta {thought}}, answerID, connection);
        store->applyStreamEvent(
            AIStreamEvent {AIStreamEvent::TextDelta {QStringLiteral("Done.")}}, answerID, connection);
        // Only a cost: replaced by an estimate that counts the whole reasoning.
        ai::AIUsage costOnly;
        costOnly.costUSD = 0.5;
        store->applyStreamEvent(AIStreamEvent {AIStreamEvent::Usage {costOnly}}, answerID, connection);
        store->applyStreamEvent(
            AIStreamEvent {AIStreamEvent::Finished {ai::AIFinishReason::stop()}}, answerID, connection);
        store->cancelStreamTask();
        ASSERT_TRUE(waitUntilEnded());
        const AIMessage answer = *message(answerID);
        EXPECT_EQ(answer.reasoningEcho,
            echoes ? std::optional(QStringLiteral("e\u0301").repeated(40000)) : std::optional<QString>());
        ASSERT_TRUE(answer.usage.has_value());
        EXPECT_EQ(answer.usage->source, ai::AIUsage::Source::estimated);
        EXPECT_FALSE(answer.usage->costUSD.has_value());
        EXPECT_GT(*answer.usage->outputTokens, 1000);
    }
}

TEST_F(AnswerStreamTest, AStoreReleasedMidAnswerEndsNothing)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    answerWith(stallAfter(chatChunk("{\"role\":\"assistant\",\"content\":\"\"}") + chatText("Partial")));
    const QUuid answerID = ask(connection);
    const QUuid conversationID = store->currentConversation()->id;
    store->startStream(request(), connection, answerID, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return message(answerID)->text == QStringLiteral("Partial"); }, 30000));
    const QString path = store->conversationPath(conversationID);
    store.reset();
    QTest::qWait(200);
    // The file keeps its last streaming save, still in flight, for the next opening to repair.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto left = AIConversation::fromJson(QJsonDocument::fromJson(file.readAll()).object());
    ASSERT_TRUE(left.ok());
    EXPECT_TRUE(isInFlight(left->messages.last().state));
}

TEST_F(AnswerStreamTest, TenMegabytesOfReasoningKeepOnlyTheirTailInThePreview)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    answerWith(stallAfter(std::string()));
    const QUuid answerID = ask(connection);
    store->startStream(request(), connection, answerID, false);
    for (int i = 0; i < 10000; ++i)
        store->applyStreamEvent(
            AIStreamEvent {AIStreamEvent::ReasoningDelta {QString(999, QLatin1Char('a' + i % 26)) + QLatin1Char('\n')}},
            answerID, connection);
    EXPECT_EQ(store->reasoningText(answerID).size(), 10000 * 1000);
    EXPECT_EQ(
        store->reasoningPreview().value(answerID), QString(599, QLatin1Char('a' + 9999 % 26)) + QLatin1Char('\n'));
    store->applyStreamEvent(AIStreamEvent {AIStreamEvent::TextDelta {QStringLiteral("Done.")}}, answerID, connection);
    store->cancelStreamTask();
    ASSERT_TRUE(waitUntilEnded());
    EXPECT_EQ(message(answerID)->state, AIMessageState::StoppedByUser);
    EXPECT_FALSE(message(answerID)->reasoningEcho.has_value());
    EXPECT_TRUE(store->reasoningPreview().isEmpty());
    EXPECT_TRUE(store->reasoningText(answerID).isEmpty());
}

// Switching account points the store at another folder: the answer is stopped and saved where its
// conversation lives. Deleting the conversation it streams into leaves no file behind.
TEST_F(AnswerStreamTest, AnAnswerOutlivedByItsFolderOrConversationEndsWhereItBelongs)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "conversation deleted" : "folder changed");
        store->setDirectory(folder());
        store->newConversation(ai::ConversationScope {});
        answerWith(stallAfter(chatChunk("{\"role\":\"assistant\",\"content\":\"\"}") + chatText("Partial")));
        const QUuid answerID = ask(connection);
        const QUuid conversationID = store->currentConversation()->id;
        const QString path = store->conversationPath(conversationID);
        store->startStream(request(), connection, answerID, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return message(answerID)->text == QStringLiteral("Partial"); }, 30000));
        if (deleted)
            store->deleteConversation(conversationID);
        else
            store->setDirectory(root.filePath(QStringLiteral("other")));
        EXPECT_FALSE(store->inFlightMessageID().has_value());
        QTest::qWait(200);
        QFile file(path);
        ASSERT_EQ(file.exists(), !deleted);
        EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("other/conversations/"))
            + conversationID.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json")));
        if (deleted)
            continue;
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto left = AIConversation::fromJson(QJsonDocument::fromJson(file.readAll()).object());
        ASSERT_TRUE(left.ok());
        EXPECT_EQ(left->messages.last().state, AIMessageState::StoppedByUser);
        EXPECT_EQ(left->messages.last().text, QStringLiteral("Partial"));
    }
}

TEST_F(AnswerStreamTest, APracticeSetAnswerIsKeptAsItsRecordWithWhoWroteIt)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    // One usable short question citing p3, and a multiple-choice one with a single option.
    const std::string reply = R"({\"items\":[{\"type\":\"short\",\"question\":\"What does quicksort pick?\",)"
                              R"(\"explanation\":\"It picks a pivot [p3].\",\"referenceAnswer\":\"A pivot\",)"
                              R"(\"citations\":[\"p3\"]},{\"type\":\"mcq\",\"question\":\"Which?\",)"
                              R"(\"explanation\":\"x\",\"options\":[\"a\"],\"answerIndex\":0}]})";
    answerWith(replay({chatAnswer({reply})}));
    const ai::grounding::SourcePack pack = conversationtest::pack(8);
    const QUuid answerID = ask(connection, MessageKind::practiceSet(), pack);
    ASSERT_TRUE(stream(answerID, connection));

    const AIMessage answer = *message(answerID);
    EXPECT_EQ(answer.state, AIMessageState::Complete);
    EXPECT_EQ(answer.kind, MessageKind::practiceSet());
    ASSERT_TRUE(answer.structured.has_value());
    const auto set = ai::practice::PracticeJson::practiceSet(*answer.structured);
    ASSERT_TRUE(set.ok());
    ASSERT_EQ(set->items.size(), 1);
    EXPECT_EQ(set->items[0].question, QStringLiteral("What does quicksort pick?"));
    ASSERT_TRUE(set->generatedBy.has_value());
    EXPECT_EQ(set->generatedBy->connectionName, QStringLiteral("Test provider"));
    EXPECT_EQ(set->generatedBy->model, QStringLiteral("m-served"));
    EXPECT_EQ(set->sourcePackID, pack.id);
    EXPECT_EQ(
        answer.adaptationNotes, QStringList {QStringLiteral("1 generated item(s) were incomplete and were left out.")});
}

TEST_F(AnswerStreamTest, AnAnswerOfAHundredThousandMarkersEndsWithItsCitationsChecked)
{
    const ai::AIConnection connection = saveConnection(ai::AIWireProtocol::openAIChat);
    answerWith(stallAfter(std::string()));
    const ai::grounding::SourcePack pack = conversationtest::pack(9);
    const QUuid answerID = ask(connection, MessageKind::chat(), pack);
    store->startStream(request(), connection, answerID, false);
    // Half name the page that was sent, half a page that was not.
    for (int i = 0; i < 1000; ++i)
        store->applyStreamEvent(
            AIStreamEvent {AIStreamEvent::TextDelta {QStringLiteral("Pivot [p3] [p77] ").repeated(50)}}, answerID,
            connection);
    store->applyStreamEvent(AIStreamEvent {AIStreamEvent::Finished {ai::AIFinishReason::stop()}}, answerID, connection);
    store->cancelStreamTask();
    ASSERT_TRUE(waitUntilEnded());
    const AIMessage answer = *message(answerID);
    EXPECT_EQ(answer.state, AIMessageState::StoppedByUser);
    EXPECT_EQ(answer.removedCitationCount, 50000);
    ASSERT_EQ(answer.citations.size(), 1);
    EXPECT_EQ(answer.citations[0].marker, QStringLiteral("p3"));
    EXPECT_EQ(answer.grounding, ai::grounding::GroundingBadge::CourseMaterial);
    EXPECT_FALSE(answer.text.contains(QStringLiteral("[p77]")));
    EXPECT_EQ(saved(store->currentConversation()->id)->messages.last(), answer);
}
