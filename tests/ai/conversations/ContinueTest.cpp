// Carrying on an answer that stopped early through the real store: which answers can be continued,
// the tier its connection is asked with, and the short question that goes out.

#include "SendingTestSupport.h"

using namespace sendingtest;
using conversationtest::bareMessage;
using conversationtest::uuid;

namespace {

// Each test opens a conversation that ends in a cut-off answer and asks the store to carry it on.
// The outcome, the open conversation and the request received by the scripted chat server are then
// compared.
class Continue : public SendingTest
{
protected:
    // A question and its truncated answer through `connection` with `model`.
    AIConversation cutOff(const ai::AIConnection &connection, const std::optional<QString> &model) const
    {
        // The question gets id 10 and the answer id 11, so the tests continue uuid(11). Of the
        // connection only the id is stored; it need not be saved, which one case below relies on.
        // `model` is what the choice of tier later looks at.
        AIConversation conversation = conversationtest::conversation(1);
        AIMessage answer = bareMessage(11, ai::AIRole::assistant);
        answer.text = QStringLiteral("Quicksort first picks");
        answer.state = AIMessageState::Truncated;
        answer.connectionID = connection.id;
        answer.requestedModel = model;
        conversation.messages = {bareMessage(10), answer};
        return conversation;
    }

    // Waits for the outcome of sending, not for the end of the answer: `sent` can arrive while the
    // reply is still streaming.
    AISubmitOutcome carryOn(const QUuid &id) { return test::await(store().continueAnswer(id)); }
};

TEST_F(Continue, OnlyAnAnswerWithAConnectionCanBeContinued)
{
    const ai::AIConnection work = saved(chatConnection());
    AIConversation withNotice = cutOff(work, std::nullopt);
    AIMessage notice = bareMessage(12, ai::AIRole::notice);
    notice.kind = MessageKind::notice();
    withNotice.messages.append(notice);
    const QString cannot = QStringLiteral("This answer can't be continued.");
    struct Case
    {
        const char *what;
        std::optional<AIConversation> open;
        QUuid id;
        AISubmitOutcome expected;
    };
    // The notice is appended after the answer, so one conversation serves three of the cases. In
    // the last case the connection was never saved: the answer names an id the connection store
    // doesn't know, and the refusal asks for a connection instead.
    const QList<Case> cases {
        {"no conversation", std::nullopt, uuid(11), AISubmitOutcome::rejected(cannot)},
        {"no such message", withNotice, uuid(99), AISubmitOutcome::rejected(cannot)},
        {"a notice", withNotice, uuid(12), AISubmitOutcome::rejected(cannot)},
        {"a question", withNotice, uuid(10), AISubmitOutcome::rejected(cannot)},
        {"its connection was deleted", cutOff(chatConnection(), std::nullopt), uuid(11),
            AISubmitOutcome::rejected(u"Choose an AI connection first."_qs)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        store().setDirectory(store().directory());
        if (c.open)
            open(*c.open);
        EXPECT_EQ(carryOn(c.id), c.expected);
        // A refusal must leave the conversation as it was, with neither a question nor an empty
        // answer added.
        EXPECT_EQ(store().currentConversation(), c.open);
    }
    // Checked once after the loop, as none of the cases may have sent a request.
    EXPECT_EQ(chat.count(), 0u);
}

TEST_F(Continue, WhileAnotherAnswerStreamsSubmitRefuses)
{
    const ai::AIConnection work = saved(chatConnection());
    open(cutOff(work, std::nullopt));
    // The server holds this reply back until it is released by name, which keeps the first answer
    // streaming while the second request is made.
    chat.script({server.held("answer", aitest::eventStream(aitest::chatStream({"Later."})))});
    ASSERT_EQ(submit(question(work)).kind(), AISubmitOutcome::Case::sent);
    // Message 11 could be continued by itself; the refusal comes only from the answer in progress.
    EXPECT_EQ(carryOn(uuid(11)), AISubmitOutcome::rejected(u"Wait for the current answer, or stop it first."_qs));
    // Lets the held answer finish, so that nothing is still streaming when the test ends.
    server.release("answer");
    settle();
}

TEST_F(Continue, TheComplexTierIsUsedWhenTheAnswerCameFromTheComplexModel)
{
    struct Case
    {
        const char *what;
        std::optional<QString> complexModel;
        std::optional<QString> requested;
        QString expectedModel;
    };
    // The tier is not stored with the answer; it is found by comparing the requested model with
    // the connection's present complex model. In the third case the answer came from "m-complex",
    // but the connection no longer names it, so the two differ and the everyday model is asked.
    const QList<Case> cases {
        {"complex model", u"m-complex"_qs, u"m-complex"_qs, u"m-complex"_qs},
        {"everyday model", u"m-complex"_qs, u"m-every"_qs, u"m-every"_qs},
        {"no complex model", std::nullopt, u"m-complex"_qs, u"m-every"_qs},
        // Both absent count as equal: the complex tier, which falls back on the default model.
        {"neither named", std::nullopt, std::nullopt, u"m-default"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ai::AIConnection connection = chatConnection();
        // Left out only when neither model is named, so that the last case has nothing but the
        // default model to fall back on.
        connection.everydayModel = c.complexModel || c.requested ? std::optional(u"m-every"_qs) : std::nullopt;
        connection.complexModel = c.complexModel;
        connection.parameters.thinkingEnabled = true;
        connection = saved(connection);
        open(cutOff(connection, c.requested));
        ASSERT_EQ(carryOn(uuid(11)).kind(), AISubmitOutcome::Case::sent);
        // Index 3 is the new answer, after the question, the cut-off answer and the added
        // question. The request body is checked too, since the stored model and the one sent could
        // differ.
        EXPECT_EQ(message(3).requestedModel, c.expectedModel);
        EXPECT_EQ(lastBody(chat).value(u"model"_qs).toString(), c.expectedModel);
    }
}

TEST_F(Continue, TheContinuationIsAShortQuestionShownAsContinue)
{
    const ai::AIConnection work = saved(chatConnection());
    const AIConversation before = cutOff(work, u"m-default"_qs);
    open(before);
    const AISubmitOutcome outcome = carryOn(uuid(11));
    ASSERT_EQ(outcome.kind(), AISubmitOutcome::Case::sent);

    const AIConversation &now = *store().currentConversation();
    ASSERT_EQ(now.messages.size(), 4);
    // The continuation goes into a message of its own; the cut-off answer keeps its text and its
    // truncated state.
    EXPECT_EQ(now.messages[1], before.messages[1]);
    // The learner sees the short text, while promptText is what goes to the model. The last text
    // of the request body below confirms it.
    EXPECT_EQ(now.messages[2].text, u"Continue"_qs);
    EXPECT_EQ(now.messages[2].promptText, u"Continue exactly from where your previous answer stopped."_qs);
    EXPECT_TRUE(now.messages[2].attachmentLabels.isEmpty());
    // The outcome names the answer being written, not the question added before it.
    EXPECT_EQ(now.messages[3].id, outcome.messageID());
    EXPECT_EQ(now.messages[3].kind, MessageKind::chat());
    // A conversation's title is named by its first question only.
    EXPECT_EQ(now.title, before.title);

    const QJsonObject body = lastBody(chat);
    // The cut-off answer is sent as an assistant turn just before the new question, so the model
    // can see where it stopped.
    EXPECT_EQ(chatRoles(body), (QStringList {u"system"_qs, u"user"_qs, u"assistant"_qs, u"user"_qs}));
    const QStringList texts = chatTexts(body);
    // No reply language: the learner's question decides it.
    EXPECT_EQ(texts[0], AITask::systemPrompt(false, std::nullopt));
    EXPECT_EQ(texts[2], u"Quicksort first picks"_qs);
    EXPECT_EQ(texts[3], u"Continue exactly from where your previous answer stopped."_qs);
}

} // namespace
