// How a question becomes one provider-neutral request: parameters, history and its budget.

#include "ConversationTestSupport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIContentPart.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using ai::AIConnection;
using ai::AIContentPart;
using ai::AIModelCapabilities;
using ai::AIModelTier;
using ai::AIParameters;
using ai::AIRole;
using ai::AITurn;
using ai::conversations::AIConversation;
using ai::conversations::AIConversationStore;
using ai::conversations::AIMessage;
using ai::conversations::AIMessageState;
using ai::conversations::AITask;
using conversationtest::bareMessage;
using conversationtest::uuid;

// Thinking is switched on so that the tier test can see it being removed; a default value could
// hide that.
AIParameters withOutput(qint64 tokens)
{
    AIParameters parameters;
    parameters.maxOutputTokens = tokens;
    parameters.thinkingEnabled = true;
    return parameters;
}

// An empty limit means the model states none, which is different from a limit of zero.
AIModelCapabilities withLimits(std::optional<qint64> output, std::optional<qint64> window = std::nullopt)
{
    AIModelCapabilities capabilities;
    capabilities.maxOutputTokens = output;
    capabilities.contextWindowTokens = window;
    return capabilities;
}

// The result is built in two steps: long-output tasks are first raised to at least 4096, then the
// model's limit caps the value. Doing it the other way round would let the floor push a request
// above what the model accepts.
TEST(RequestParameters, LongOutputTasksGetAFloorThatTheModelLimitStillCaps)
{
    struct Case
    {
        AITask task;
        qint64 configured;
        std::optional<qint64> modelLimit;
        qint64 expected;
    };
    // Practice configured at 1024 rises to 4096, or to 3000 where the model stops there. 4097 is
    // already above the floor and stays. Chat and explaining a selection have no floor, so 1024
    // stays 1024, and 8000 is only cut to the model's 6000.
    const Case cases[] = {
        {AITask::practice(5, QStringLiteral("mixed")), 1024, std::nullopt, 4096},
        {AITask::practice(5, QStringLiteral("mixed")), 1024, 3000, 3000},
        {AITask::practice(5, QStringLiteral("mixed")), 4096, 2000, 2000},
        {AITask::flashcards(10), 4096, std::nullopt, 4096},
        {AITask::flashcards(10), 4097, std::nullopt, 4097},
        {AITask::deckReduce(ai::practice::SummaryStyle::concise, QStringLiteral("1-4")), 10, std::nullopt, 4096},
        {AITask::summariseSlide(), 2048, std::nullopt, 4096},
        {AITask::summariseRange(), 2048, 8192, 4096},
        {AITask::chat(), 1024, std::nullopt, 1024},
        {AITask::explainSelection(), 8000, 6000, 6000},
        {AITask::chat(), 1024, 1024, 1024},
    };
    for (const Case &c : cases) {
        const AIParameters adjusted = AIConversationStore::requestParameters(
            withOutput(c.configured), c.task, withLimits(c.modelLimit), AIModelTier::everyday);
        EXPECT_EQ(adjusted.maxOutputTokens, c.expected) << c.task.identifier().toStdString() << " " << c.configured;
    }
}

TEST(RequestParameters, ComplexTierLeavesThinkingToTheProviderAndChangesNothingElse)
{
    // Several settings get distinct values so that one lost or reset while the parameters are
    // copied breaks the comparison. The task is chat without a model limit, which keeps the token
    // rules out of the result.
    AIParameters configured = withOutput(2048);
    configured.temperature = 0.3;
    configured.reasoningEffort = QStringLiteral("high");
    configured.streaming = false;

    const AIParameters everyday
        = AIConversationStore::requestParameters(configured, AITask::chat(), withLimits({}), AIModelTier::everyday);
    EXPECT_EQ(everyday, configured);

    const AIParameters complex
        = AIConversationStore::requestParameters(configured, AITask::chat(), withLimits({}), AIModelTier::complex);
    AIParameters expected = configured;
    // Clearing the value is not the same as switching thinking off: an empty setting says nothing
    // either way.
    expected.thinkingEnabled.reset();
    EXPECT_EQ(complex, expected);
}

// The budget is the window less the output and a further 2000, divided by four. What is left
// before dividing counts as at least 4000, so the budget never falls below 1000.
TEST(HistoryBudget, QuarterOfTheWorkingWindow)
{
    struct Case
    {
        std::optional<qint64> window;
        qint64 output;
        qint64 budget;
    };
    // 128000 - 4096 - 2000 = 121904, and a quarter is 30476. A missing window is taken as 32000:
    // 32000 - 2048 - 2000 = 27952 gives 6988. For 8192 only 2096 would remain and for 1000 the
    // result is negative, so both use 4000. 6005 leaves 4005, which gives 1001 with the remainder
    // dropped.
    const Case cases[] = {
        {8192, 4096, 1000}, // too small a window: taken as 4000
        {128000, 4096, 30476},
        {std::nullopt, 2048, 6988},
        {6001, 0, 1000}, // 4001 left: used as it is, remainder dropped
        {6002, 0, 1000},
        {6005, 0, 1001},
        {1000, 8000, 1000},
    };
    for (const Case &c : cases) {
        // The window is resolved first, because the budget function takes a plain number and
        // cannot see whether the model stated one.
        const qint64 window = AIConversationStore::contextWindow(withLimits({}, c.window));
        EXPECT_EQ(AIConversationStore::historyBudget(window, c.output), c.budget)
            << c.window.value_or(-1) << " " << c.output;
    }
}

AIMessage question(int n, const QString &text)
{
    AIMessage message = bareMessage(n, AIRole::user);
    message.text = text;
    return message;
}

AIMessage answer(int n, const QString &text, AIMessageState state = AIMessageState::Complete)
{
    AIMessage message = bareMessage(n, AIRole::assistant);
    message.text = text;
    message.state = state;
    return message;
}

// Builds the plain form a history turn should have: a role and a single text part. Provider items
// and reasoning stay empty, so comparing against it also shows that none were added.
AITurn turn(AIRole role, const QString &text)
{
    AITurn result;
    result.role = role;
    result.parts = {AIContentPart::text(text)};
    return result;
}

// Only the id is set, since a reply is matched to its connection by id.
AIConnection connection(int n)
{
    AIConnection result;
    result.id = uuid(n);
    return result;
}

// History is made of questions with a usable answer. A failed or empty answer takes its question
// with it, a question without an answer is left out, and notices and system messages never go
// back. Stopped and truncated answers count as long as they have text.
TEST(HistoryTurns, KeepsAnsweredQuestionsAsTextOnly)
{
    AIConversation conversation;
    AIMessage first = question(1, QStringLiteral("shown question"));
    // Where a prompt text was recorded, it is sent in place of the shown text, so the model sees
    // what it was asked at the time. The source pack is set to show that sources are not sent
    // again.
    first.promptText = QStringLiteral("instruction\n\nshown question");
    first.sourcePackID = uuid(70);
    AIMessage notice = bareMessage(3, AIRole::notice);
    AIMessage system = bareMessage(4, AIRole::system);
    AIMessage stopped = answer(8, QStringLiteral("partial"), AIMessageState::StoppedByUser);
    // A summary has no question of its own and goes back alone.
    AIMessage summary = answer(10, QStringLiteral("deck summary"), AIMessageState::Truncated);
    summary.kind = ai::conversations::MessageKind::summary(uuid(91));
    // The notice stands between question 1 and its answer, so pairing has to look past it.
    // Question 11 must go together with its empty answer, or the deck summary that follows would
    // read as the reply to it.
    conversation.messages = {
        first,
        notice,
        answer(2, QStringLiteral("first answer")),
        system,
        question(5, QStringLiteral("failed question")),
        answer(6, QStringLiteral("error text"), AIMessageState::Failed),
        question(7, QStringLiteral("stopped question")),
        stopped,
        question(11, QStringLiteral("emptied question")),
        answer(12, QString(), AIMessageState::StoppedByUser),
        summary,
        question(13, QStringLiteral("still open")),
    };

    // Five of the twelve messages remain. The last two are both assistant turns, so code that uses
    // this history cannot assume that roles alternate.
    const QList<AITurn> expected = {
        turn(AIRole::user, QStringLiteral("instruction\n\nshown question")),
        turn(AIRole::assistant, QStringLiteral("first answer")),
        turn(AIRole::user, QStringLiteral("stopped question")),
        turn(AIRole::assistant, QStringLiteral("partial")),
        turn(AIRole::assistant, QStringLiteral("deck summary")),
    };
    EXPECT_EQ(AIConversationStore::historyTurns(conversation, connection(80), QStringLiteral("m")), expected);
}

// Replay items and the reasoning echo go back only if both the connection and the requested model
// match the ones recorded on the reply. Otherwise the reply's text is sent alone.
TEST(HistoryTurns, ProviderItemsGoBackOnlyToTheirConnectionAndModel)
{
    AIMessage reply = answer(2, QStringLiteral("answer"));
    reply.connectionID = uuid(80);
    reply.requestedModel = QStringLiteral("m-large");
    reply.replayItems = QList<QByteArray> {QByteArrayLiteral("{\"type\":\"reasoning\"}")};
    reply.reasoningEcho = QStringLiteral("thought");
    // This copy keeps its connection and its echo but has no recorded model. Asking with an empty
    // model name must not count as a match for a missing one, so the echo stays behind.
    AIMessage bare = reply;
    bare.replayItems.reset();
    bare.requestedModel.reset();
    AIConversation conversation;

    struct Case
    {
        AIMessage reply;
        int connection;
        QString model;
        bool carries;
    };
    const Case cases[] = {
        {reply, 80, QStringLiteral("m-large"), true}, {reply, 81, QStringLiteral("m-large"), false},
        {reply, 80, QStringLiteral("m-small"), false}, {bare, 80, QString(), false}, // no requested model recorded
    };
    for (const Case &c : cases) {
        conversation.messages = {question(1, QStringLiteral("q")), c.reply};
        const QList<AITurn> turns = AIConversationStore::historyTurns(conversation, connection(c.connection), c.model);
        ASSERT_EQ(turns.size(), 2);
        // The expectation starts as a bare text turn and gains the extras only for the matching
        // case. The comparison thus also catches items or an echo that should have been left out.
        AITurn expected = turn(AIRole::assistant, QStringLiteral("answer"));
        if (c.carries) {
            expected.replayItems = *reply.replayItems;
            expected.reasoningEcho = reply.reasoningEcho;
        }
        EXPECT_EQ(turns.at(1), expected) << c.connection << " " << c.model.toStdString();
    }
}

// The echo depends on who produced the reply, not on whether replay items exist. Tying it to the
// items would lose the reasoning of replies that have only an echo.
TEST(HistoryTurns, EmptyReplayItemsOfTheSameProducerStillCarryTheEcho)
{
    AIMessage reply = answer(2, QStringLiteral("answer"));
    reply.connectionID = uuid(80);
    reply.requestedModel = QStringLiteral("m");
    reply.reasoningEcho = QStringLiteral("thought");
    AIConversation conversation;
    conversation.messages = {question(1, QStringLiteral("q")), reply};
    const QList<AITurn> turns = AIConversationStore::historyTurns(conversation, connection(80), QStringLiteral("m"));
    ASSERT_EQ(turns.size(), 2);
    EXPECT_TRUE(turns.at(1).replayItems.isEmpty());
    EXPECT_EQ(turns.at(1).reasoningEcho, QStringLiteral("thought"));
}

// Each turn of `words` four-letter words weighs one token per word plus the separators.
QString words(int count)
{
    return QStringLiteral("abc ").repeated(count);
}

TEST(TrimHistory, DropsOldestPairsThenEverything)
{
    AITurn q100 = turn(AIRole::user, words(100));
    AITurn a100 = turn(AIRole::assistant, words(100));
    AITurn q10 = turn(AIRole::user, words(10));
    AITurn a10 = turn(AIRole::assistant, words(10));
    // The echo and the items are made far larger than the text, so counting either of them would
    // clearly break the total of 240 asserted below.
    AITurn echoed = a10;
    echoed.reasoningEcho = words(1000);
    echoed.replayItems = {QByteArray(4000, 'x')};
    // Three question and answer pairs weighing 200, 20 and 20.
    const QList<AITurn> three = {q100, a100, q10, a10, q10, echoed};
    ASSERT_EQ(AIConversationStore::historyTokens({q100}), 100);
    ASSERT_EQ(AIConversationStore::historyTokens(three), 240); // echo and items not counted
    ASSERT_EQ(AIConversationStore::historyTokens({}), 0);

    struct Case
    {
        QList<AITurn> turns;
        qint64 budget;
        QList<AITurn> expected;
    };
    // A budget that is met exactly is enough. At 239 the first pair goes and 40 remains; at 39 the
    // next goes too and 20 remains; at 19 nothing is left. With an odd number of turns, the pair
    // is still taken from the front, which leaves the last question alone.
    const Case cases[] = {
        {three, 240, three},
        {three, 239, {q10, a10, q10, echoed}},
        {three, 40, {q10, a10, q10, echoed}},
        {three, 39, {q10, echoed}},
        {three, 20, {q10, echoed}},
        {three, 19, {}}, // the last pair does not fit
        {{q100}, 99, {}}, // a lone turn over budget
        {{q100}, 100, {q100}},
        {{q100, a100, q10}, 10, {q10}},
        {{}, 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AIConversationStore::trimHistory(c.turns, c.budget), c.expected) << c.budget;
}

// A long history of uneven turns: whatever the budget, what is kept is the longest run of whole
// pairs at the end that fits, or nothing.
TEST(TrimHistory, KeepsTheLongestFittingTailOfALongHistory)
{
    QList<AITurn> turns;
    // Turns alternate between user and assistant, and their lengths run from 1 to 90 words in a
    // scattered order. Pairs therefore differ in weight, and a rule based on the number of turns
    // would not pass.
    for (int n = 0; n < 1000; ++n)
        turns.append(turn(n % 2 ? AIRole::assistant : AIRole::user, words(1 + (n * 37) % 90)));
    const qint64 all = AIConversationStore::historyTokens(turns);
    // The full weight must keep everything and one token less must drop a pair. At 200 only the
    // last pair stays: it weighs 27 + 64 = 91, and the one before adds 43 + 80 = 123, which makes
    // 214. At 1 and 0 nothing fits.
    for (const qint64 budget : {all, all - 1, all / 2, qint64(5000), qint64(200), qint64(1), qint64(0)}) {
        const QList<AITurn> kept = AIConversationStore::trimHistory(turns, budget);
        SCOPED_TRACE(budget);
        // Because only the front may be cut, the number of kept turns tells where the kept part
        // starts. An even start means no pair was split.
        const qsizetype start = turns.size() - kept.size();
        EXPECT_EQ(start % 2, 0);
        EXPECT_EQ(kept, turns.mid(start));
        EXPECT_LE(AIConversationStore::historyTokens(kept), budget);
        // Taking back one more pair must exceed the budget; otherwise too much was dropped. With
        // nothing dropped there is no such pair, so the check is skipped.
        if (!kept.isEmpty() && start >= 2)
            EXPECT_GT(AIConversationStore::historyTokens(turns.mid(start - 2)), budget);
        // An empty result is right only if even the last pair is too heavy on its own.
        if (kept.isEmpty())
            EXPECT_GT(AIConversationStore::historyTokens(turns.mid(turns.size() - 2)), budget);
    }
}

using ai::grounding::SourceAttachment;
using ai::grounding::SourcePack;

// Only the chunks are removed; the scope description stays. This shows that the prompt's subject
// depends on the chunks and not on whether a description exists.
SourcePack emptyPack()
{
    SourcePack pack = conversationtest::pack(1);
    pack.chunks.clear();
    return pack;
}

// Up to three parts are joined in a fixed order, with a blank line before the passage and before a
// question that follows something. Missing parts leave nothing behind.
TEST(UserTurn, InstructionThenSelectedPassageThenTrimmedQuestion)
{
    const SourcePack withChunks = conversationtest::pack(1);
    const QString passage = QStringLiteral("He said \"stop\".\nThen left.");
    // The current page is no passage and is passed over, and of two selections only the first is
    // used. The passage contains quotes and a line break to show that it is inserted unchanged.
    const QList<SourceAttachment> selections = {SourceAttachment::currentPage(2),
        SourceAttachment::selection(passage, 12), SourceAttachment::selection(QStringLiteral("second"), 13)};
    const QString block
        = QStringLiteral("\n\nSelected text (page 12):\n\"\"\"\n") + passage + QStringLiteral("\n\"\"\"");
    const AITask explain = AITask::explainSelection();
    const QString instruction = explain.userPrompt(withChunks.scopeDescription);
    // If the instruction were empty, the cases for explaining would look the same as those for
    // chat and prove nothing about its position.
    ASSERT_FALSE(instruction.isEmpty());

    struct Case
    {
        AITask task;
        SourcePack pack;
        QList<SourceAttachment> attachments;
        QString question;
        QString expected;
    };
    // Chat has no instruction, so with a passage the text begins with the passage's blank line,
    // while a question alone gets none. A question of white space only counts as missing. For a
    // pack without chunks the instruction speaks of "the question" in place of the scope
    // description.
    const Case cases[] = {
        {AITask::chat(), withChunks, selections, QStringLiteral(" \n Why?\t\n"), block + QStringLiteral("\n\nWhy?")},
        {AITask::chat(), withChunks, {}, QStringLiteral("  Why?\n"), QStringLiteral("Why?")},
        {AITask::chat(), withChunks, {}, QStringLiteral(" \n "), QString()},
        {AITask::chat(), withChunks, selections, QString(), block},
        {explain, withChunks, selections, QStringLiteral("And here?"),
            instruction + block + QStringLiteral("\n\nAnd here?")},
        {explain, withChunks, {}, QString(), instruction},
        {explain, emptyPack(), {}, QStringLiteral("q"),
            explain.userPrompt(QStringLiteral("the question")) + QStringLiteral("\n\nq")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AIConversationStore::userTurnText(c.task, c.pack, c.attachments, c.question), c.expected)
            << c.expected.toStdString();
}

// The prepared parts keep their order and the typed text goes last, so the question follows the
// material it refers to.
TEST(UserTurn, BuilderPartsComeBeforeTheText)
{
    const QList<AIContentPart> parts = {AIContentPart::sourceDocument(QStringLiteral("p3"), QStringLiteral("Page 3"),
                                            QStringLiteral("Quicksort picks a pivot.")),
        AIContentPart::image(QByteArrayLiteral("\xff\xd8"), QStringLiteral("image/jpeg"))};
    AITurn expected;
    expected.role = AIRole::user;
    expected.parts = parts;
    expected.parts.append(AIContentPart::text(QStringLiteral("Why?")));
    EXPECT_EQ(AIConversationStore::userTurn(parts, QStringLiteral("Why?")), expected);
}

QJsonObject typed(const char *type)
{
    return {{QStringLiteral("type"), QString::fromLatin1(type)}};
}

QJsonObject stringArray()
{
    return {{QStringLiteral("type"), QStringLiteral("array")}, {QStringLiteral("items"), typed("string")}};
}

// Both schemas have the same outer shape, an object with one required array of objects, so only
// the array's name and the item's fields need to be given.
QJsonObject arrayOfObjects(const QString &member, const QJsonObject &properties, const QStringList &required)
{
    const QJsonObject item {{QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"), properties}, {QStringLiteral("required"), QJsonArray::fromStringList(required)}};
    return {{QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
            QJsonObject {{member,
                QJsonObject {{QStringLiteral("type"), QStringLiteral("array")}, {QStringLiteral("items"), item}}}}},
        {QStringLiteral("required"), QJsonArray {member}}};
}

TEST(ResponseSchemas, AreCompactAndDescribeTheItems)
{
    QJsonObject kind = typed("string");
    kind.insert(QStringLiteral("enum"), QJsonArray {QStringLiteral("mcq"), QStringLiteral("short")});
    // Only four fields are required. Options and answer index suit one type of question and the
    // reference answer the other, so requiring them would rule out valid items.
    const QJsonObject practice = arrayOfObjects(QStringLiteral("items"),
        {{QStringLiteral("id"), typed("string")}, {QStringLiteral("type"), kind},
            {QStringLiteral("question"), typed("string")}, {QStringLiteral("options"), stringArray()},
            {QStringLiteral("answerIndex"), typed("integer")}, {QStringLiteral("referenceAnswer"), typed("string")},
            {QStringLiteral("hint"), typed("string")}, {QStringLiteral("explanation"), typed("string")},
            {QStringLiteral("citations"), stringArray()}},
        {QStringLiteral("id"), QStringLiteral("type"), QStringLiteral("question"), QStringLiteral("explanation")});
    const QJsonObject cards = arrayOfObjects(QStringLiteral("cards"),
        {{QStringLiteral("front"), typed("string")}, {QStringLiteral("back"), typed("string")},
            {QStringLiteral("citations"), stringArray()}},
        {QStringLiteral("front"), QStringLiteral("back")});

    struct Case
    {
        QString schema;
        qsizetype length;
        QJsonObject meaning;
    };
    const Case cases[] = {
        {AIConversationStore::practiceSchema(), 503, practice},
        {AIConversationStore::flashcardSchema(), 253, cards},
    };
    for (const Case &c : cases) {
        // The length and the missing blanks are checked on the raw text, because parsing would
        // hide extra white space. Any edit to a schema changes the length, so the number has to be
        // updated with it.
        EXPECT_EQ(c.schema.size(), c.length);
        EXPECT_FALSE(c.schema.contains(QLatin1Char(' ')) || c.schema.contains(QLatin1Char('\n')));
        // The start is compared as text since the parsed comparison below ignores the order of
        // members.
        EXPECT_TRUE(c.schema.startsWith(QStringLiteral("{\"type\":\"object\",\"properties\":{")));
        EXPECT_EQ(QJsonDocument::fromJson(c.schema.toUtf8()).object(), c.meaning) << c.schema.toStdString();
    }
}

// Only practice and flashcards ask for structured output. They get their schema unless the
// protocol is OpenAI chat and both the model and the dialect declare no JSON support; then a plain
// JSON object is requested.
TEST(ResponseFormat, SchemaUnlessAChatEndpointDeclaresNoJsonAtAll)
{
    using ai::AIResponseFormat;
    using ai::AIWireProtocol;
    using ai::StructuredOutputLevel;
    const AITask practice = AITask::practice(5, QStringLiteral("mcq"));
    const AITask cards = AITask::flashcards(10);
    const AIResponseFormat practiceSchema
        = AIResponseFormat::jsonSchema(QStringLiteral("practice_set"), AIConversationStore::practiceSchema());
    const AIResponseFormat cardSchema
        = AIResponseFormat::jsonSchema(QStringLiteral("flashcards"), AIConversationStore::flashcardSchema());
    const auto none = StructuredOutputLevel::none;
    const auto object = StructuredOutputLevel::jsonObject;

    struct Case
    {
        AITask task;
        AIWireProtocol protocol;
        StructuredOutputLevel model;
        StructuredOutputLevel dialect;
        AIResponseFormat expected;
    };
    // One declared level is enough, from either side, and it need not be the schema level: a model
    // that declares only JSON objects still gets the schema. Other protocols get it even with
    // nothing declared. The last case declares the most and still gives text, because the task
    // decides first.
    const Case cases[] = {
        {cards, AIWireProtocol::openAIChat, none, none, AIResponseFormat::jsonObject()},
        {practice, AIWireProtocol::openAIChat, none, none, AIResponseFormat::jsonObject()},
        {cards, AIWireProtocol::openAIResponses, none, none, cardSchema},
        {cards, AIWireProtocol::openAIChat, object, none, cardSchema},
        {practice, AIWireProtocol::openAIChat, none, object, practiceSchema},
        {practice, AIWireProtocol::anthropicMessages, none, none, practiceSchema},
        {AITask::chat(), AIWireProtocol::openAIChat, none, none, AIResponseFormat::text()},
        {AITask::summariseRange(), AIWireProtocol::gemini, StructuredOutputLevel::jsonSchema, object,
            AIResponseFormat::text()},
    };
    // A fresh connection and fresh capabilities for each case keep one row's settings from
    // reaching the next.
    for (const Case &c : cases) {
        AIConnection endpoint;
        endpoint.wireProtocol = c.protocol;
        endpoint.dialect.responseFormat = c.dialect;
        AIModelCapabilities capabilities;
        capabilities.structuredOutput = c.model;
        EXPECT_EQ(AIConversationStore::responseFormat(c.task, endpoint, capabilities), c.expected)
            << c.task.identifier().toStdString() << " " << int(c.protocol) << int(c.model) << int(c.dialect);
    }
}

TEST(Request, HistoryThenTheQuestionWithNativeCitationsOnlyWhereSourcesGoAsDocuments)
{
    using ai::AIWireProtocol;
    using ai::Tri;
    struct Case
    {
        AITask task;
        AIWireProtocol protocol;
        Tri citations;
        bool wanted;
    };
    // Three conditions must hold together: the Anthropic protocol, a definite yes for citations,
    // and a task that answers in prose. Unknown support counts as no, and the tasks that ask for
    // JSON go without native citations.
    const Case cases[] = {
        {AITask::chat(), AIWireProtocol::anthropicMessages, Tri::yes, true},
        {AITask::summariseSlide(), AIWireProtocol::anthropicMessages, Tri::yes, true},
        {AITask::practice(3, QStringLiteral("short")), AIWireProtocol::anthropicMessages, Tri::yes, false},
        {AITask::flashcards(3), AIWireProtocol::anthropicMessages, Tri::yes, false},
        {AITask::chat(), AIWireProtocol::anthropicMessages, Tri::unknown, false},
        {AITask::chat(), AIWireProtocol::openAIResponses, Tri::yes, false},
    };
    const SourcePack pack = conversationtest::pack(1);
    for (const Case &c : cases) {
        AIConnection endpoint = connection(80);
        endpoint.wireProtocol = c.protocol;
        AIModelCapabilities capabilities;
        capabilities.nativeCitations = c.citations;
        const bool wanted = AIConversationStore::wantsNativeCitations(c.task, endpoint, capabilities);
        EXPECT_EQ(wanted, c.wanted) << c.task.identifier().toStdString();
        // The markers follow the decision made just before: the pack's page markers if citations
        // are wanted, and an empty list if not.
        EXPECT_EQ(AIConversationStore::nativeMarkers(pack, wanted),
            wanted ? QStringList {QStringLiteral("p3")} : QStringList {});
    }
    // Wanting citations is not enough; a pack without chunks has nothing to mark.
    EXPECT_TRUE(AIConversationStore::nativeMarkers(emptyPack(), true).isEmpty());

    const QList<AITurn> history
        = {turn(AIRole::user, QStringLiteral("q1")), turn(AIRole::assistant, QStringLiteral("a1"))};
    const AITurn question = AIConversationStore::userTurn({}, QStringLiteral("q2"));
    const AIParameters parameters = withOutput(4096);
    const ai::AIRequest request = AIConversationStore::assembleRequest(QStringLiteral("m-large"),
        QStringLiteral("system text"), history, question, parameters, ai::AIResponseFormat::text(), true);
    EXPECT_EQ(request.model, QStringLiteral("m-large"));
    EXPECT_EQ(request.system, QStringLiteral("system text"));
    // The new question comes after the history, which keeps its order. The extra parentheses are
    // needed because the preprocessor would otherwise split the macro's argument at the commas
    // inside the braces.
    EXPECT_EQ(request.turns, (QList<AITurn> {history.at(0), history.at(1), question}));
    EXPECT_EQ(request.parameters, parameters);
    EXPECT_EQ(request.responseFormat, ai::AIResponseFormat::text());
    EXPECT_TRUE(request.wantsNativeCitations);
}

} // namespace
