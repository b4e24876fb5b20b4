/*
 * Checks the value types of a conversation without a store or any file: scopes, message kinds,
 * message states, and the equality of messages and conversations. The cases build their input with
 * the helpers of the conversationtest namespace, whose ids and dates are fixed, so two separate
 * builds of one number compare equal. The tests share no state and can run in any order. Most
 * expectations pin the line between a missing value and a present one that is empty or different.
 */
#include "ConversationTestSupport.h"
#include "ai/conversations/AIMessageState.h"
#include "ai/conversations/MessageKind.h"

#include <gtest/gtest.h>

#include <optional>

using namespace ai::conversations;
using namespace conversationtest;

TEST(ConversationModelTest, ScopeTitleJoinsThePresentTitles)
{
    struct Case
    {
        std::optional<QString> course, lernit, component;
        QString expected;
    };
    const QString dot = QStringLiteral(" \u00B7 ");
    // A missing title is left out together with its separator, while a present but empty one still
    // takes its place. "Course", an empty title and "Deck" therefore give two separators in a row.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, QString()},
        {std::nullopt, std::nullopt, QStringLiteral("Deck"), QStringLiteral("Deck")},
        {QStringLiteral("Course"), QString(), QStringLiteral("Deck"), QStringLiteral("Course") + dot + dot + "Deck"},
        {QStringLiteral("Course"), QStringLiteral("Lernit"), std::nullopt, QStringLiteral("Course") + dot + "Lernit"},
    };
    for (const Case &c : cases) {
        ai::ConversationScope scope;
        scope.courseTitle = c.course;
        scope.lernitTitle = c.lernit;
        scope.componentTitle = c.component;
        EXPECT_EQ(scope.displayTitle(), c.expected);
    }
    // The escape must arrive as one UTF-16 unit between the two spaces, or the joined titles above
    // would be compared with a wrong separator.
    EXPECT_EQ(dot.at(1).unicode(), 0x00B7);
}

TEST(ConversationModelTest, LastConnectionIsThatOfTheLastMessageWithOne)
{
    AIConversation conversation = conversationtest::conversation(1);
    EXPECT_EQ(conversation.lastConnectionID(), std::nullopt);
    AIMessage notice = bareMessage(2, ai::AIRole::notice);
    notice.kind = MessageKind::notice();
    conversation.messages = {notice};
    EXPECT_EQ(conversation.lastConnectionID(), std::nullopt);

    AIMessage first = bareMessage(3, ai::AIRole::assistant);
    first.connectionID = uuid(80);
    AIMessage second = bareMessage(4, ai::AIRole::assistant);
    second.connectionID = uuid(81);
    // The trailing notice has no connection and is passed over; of the two answers the later one
    // wins, so 81 is expected and not 80.
    conversation.messages = {first, second, notice};
    EXPECT_EQ(conversation.lastConnectionID(), uuid(81));
}

TEST(ConversationModelTest, KindsCompareByCaseAndJobID)
{
    EXPECT_EQ(MessageKind::summary(), MessageKind::summary());
    // A summary without a job differs from one with a job, so the optional id takes part in the
    // comparison.
    EXPECT_NE(MessageKind::summary(), MessageKind::summary(uuid(1)));
    EXPECT_EQ(MessageKind::summary(uuid(1)), MessageKind::summary(uuid(1)));
    EXPECT_NE(MessageKind::summary(uuid(1)), MessageKind::summary(uuid(2)));
    EXPECT_NE(MessageKind::chat(), MessageKind::notice());
    EXPECT_EQ(MessageKind(), MessageKind::chat());
    EXPECT_EQ(MessageKind::chat().jobID(), std::nullopt);
}

TEST(ConversationModelTest, NineStatesInOrderTheFirstThreeInFlight)
{
    // The position of a name is the numeric value of its state, because the loop casts the index
    // to the enum. Reordering the enum breaks this test.
    const char *names[] = {"preparing", "sending", "streaming", "complete", "stoppedByUser", "interrupted", "failed",
        "truncated", "blocked"};
    for (int i = 0; i < 9; ++i) {
        const auto state = AIMessageState(i);
        EXPECT_EQ(messageStateName(state), QString::fromLatin1(names[i]));
        EXPECT_EQ(messageStateFromName(QString::fromLatin1(names[i])), state);
        EXPECT_EQ(isInFlight(state), i < 3) << names[i];
    }
    // Names match whole and by exact case: "stopped" is just the beginning of a known name, and
    // "Complete" differs by its capital.
    for (const char *unknown : {"Complete", "done", "", "stopped"})
        EXPECT_EQ(messageStateFromName(QString::fromLatin1(unknown)), std::nullopt) << unknown;
}

TEST(ConversationModelTest, MessagesCompareFieldByFieldListsInOrder)
{
    const AIMessage message = fullAnswer(1, uuid(1));
    AIMessage reordered = message;
    // The sample answer carries two different notes, so swapping them changes nothing but their
    // order.
    std::swap(reordered.adaptationNotes[0], reordered.adaptationNotes[1]);
    EXPECT_NE(message, reordered);
    AIMessage otherError = message;
    otherError.error->detail.reset();
    EXPECT_NE(message, otherError);
    EXPECT_EQ(message, fullAnswer(1, uuid(1)));
    EXPECT_EQ(fullConversation(3), fullConversation(3));
}
