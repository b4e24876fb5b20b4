// How a question becomes one provider-neutral request: parameters, history and its budget.

#include "ConversationTestSupport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIContentPart.h"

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

AIParameters withOutput(qint64 tokens)
{
    AIParameters parameters;
    parameters.maxOutputTokens = tokens;
    parameters.thinkingEnabled = true;
    return parameters;
}

AIModelCapabilities withLimits(std::optional<qint64> output, std::optional<qint64> window = std::nullopt)
{
    AIModelCapabilities capabilities;
    capabilities.maxOutputTokens = output;
    capabilities.contextWindowTokens = window;
    return capabilities;
}

TEST(RequestParameters, LongOutputTasksGetAFloorThatTheModelLimitStillCaps)
{
    struct Case
    {
        AITask task;
        qint64 configured;
        std::optional<qint64> modelLimit;
        qint64 expected;
    };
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
    expected.thinkingEnabled.reset();
    EXPECT_EQ(complex, expected);
}

TEST(HistoryBudget, QuarterOfTheWorkingWindow)
{
    struct Case
    {
        std::optional<qint64> window;
        qint64 output;
        qint64 budget;
    };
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

AITurn turn(AIRole role, const QString &text)
{
    AITurn result;
    result.role = role;
    result.parts = {AIContentPart::text(text)};
    return result;
}

AIConnection connection(int n)
{
    AIConnection result;
    result.id = uuid(n);
    return result;
}

TEST(HistoryTurns, KeepsAnsweredQuestionsAsTextOnly)
{
    AIConversation conversation;
    AIMessage first = question(1, QStringLiteral("shown question"));
    first.promptText = QStringLiteral("instruction\n\nshown question");
    first.sourcePackID = uuid(70);
    AIMessage notice = bareMessage(3, AIRole::notice);
    AIMessage system = bareMessage(4, AIRole::system);
    AIMessage stopped = answer(8, QStringLiteral("partial"), AIMessageState::StoppedByUser);
    AIMessage summary = answer(10, QStringLiteral("deck summary"), AIMessageState::Truncated);
    summary.kind = ai::conversations::MessageKind::summary(uuid(91));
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

    const QList<AITurn> expected = {
        turn(AIRole::user, QStringLiteral("instruction\n\nshown question")),
        turn(AIRole::assistant, QStringLiteral("first answer")),
        turn(AIRole::user, QStringLiteral("stopped question")),
        turn(AIRole::assistant, QStringLiteral("partial")),
        turn(AIRole::assistant, QStringLiteral("deck summary")),
    };
    EXPECT_EQ(AIConversationStore::historyTurns(conversation, connection(80), QStringLiteral("m")), expected);
}

TEST(HistoryTurns, ProviderItemsGoBackOnlyToTheirConnectionAndModel)
{
    AIMessage reply = answer(2, QStringLiteral("answer"));
    reply.connectionID = uuid(80);
    reply.requestedModel = QStringLiteral("m-large");
    reply.replayItems = QList<QByteArray> {QByteArrayLiteral("{\"type\":\"reasoning\"}")};
    reply.reasoningEcho = QStringLiteral("thought");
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
        AITurn expected = turn(AIRole::assistant, QStringLiteral("answer"));
        if (c.carries) {
            expected.replayItems = *reply.replayItems;
            expected.reasoningEcho = reply.reasoningEcho;
        }
        EXPECT_EQ(turns.at(1), expected) << c.connection << " " << c.model.toStdString();
    }
}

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
    AITurn echoed = a10;
    echoed.reasoningEcho = words(1000);
    echoed.replayItems = {QByteArray(4000, 'x')};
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

using ai::grounding::SourceAttachment;
using ai::grounding::SourcePack;

SourcePack emptyPack()
{
    SourcePack pack = conversationtest::pack(1);
    pack.chunks.clear();
    return pack;
}

TEST(UserTurn, InstructionThenSelectedPassageThenTrimmedQuestion)
{
    const SourcePack withChunks = conversationtest::pack(1);
    const QString passage = QStringLiteral("He said \"stop\".\nThen left.");
    const QList<SourceAttachment> selections = {SourceAttachment::currentPage(2),
        SourceAttachment::selection(passage, 12), SourceAttachment::selection(QStringLiteral("second"), 13)};
    const QString block
        = QStringLiteral("\n\nSelected text (page 12):\n\"\"\"\n") + passage + QStringLiteral("\n\"\"\"");
    const AITask explain = AITask::explainSelection();
    const QString instruction = explain.userPrompt(withChunks.scopeDescription);
    ASSERT_FALSE(instruction.isEmpty());

    struct Case
    {
        AITask task;
        SourcePack pack;
        QList<SourceAttachment> attachments;
        QString question;
        QString expected;
    };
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

} // namespace
