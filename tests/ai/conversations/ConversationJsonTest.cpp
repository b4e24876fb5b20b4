/*
 * Fixes the JSON form of stored conversations and of the conversation index, so that a change in
 * reading or writing which would break existing files shows up as a failed test. Most tests write
 * the sample conversation, alter the JSON through small editing helpers and read it back. Reading
 * is lenient towards unknown members and absent optionals, but strict about everything else: one
 * bad member rejects the whole file. The index shares the form of the scope and accepts its list
 * under two names.
 */
#include "ConversationTestSupport.h"
#include "ai/conversations/AIConversationIndexFile.h"
#include "ai/foundation/AIFileStore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace ai::conversations;
using namespace conversationtest;

namespace {

// Returns a value, so it can't use ASSERT, which returns nothing. A failure is recorded and an
// empty object handed back, on which the comparisons that follow fail as well.
QJsonObject written(const AIConversation &conversation)
{
    auto json = conversation.toJson();
    EXPECT_TRUE(json.ok());
    return json.ok() ? *json : QJsonObject();
}

// The conversation as it comes back from the bytes the AI file encoder writes.
core::Result<AIConversation, core::DecodeError> roundTrip(const AIConversation &conversation)
{
    // Going through bytes also tests what the encoder does to numbers and text, which passing the
    // object straight on would skip. If encoding fails, the empty bytes parse to an empty object,
    // and reading that gives an error instead of a crash.
    auto bytes = ai::AIFileStore::encode(written(conversation));
    EXPECT_TRUE(bytes.ok());
    return AIConversation::fromJson(QJsonDocument::fromJson(bytes.ok() ? *bytes : QByteArray()).object());
}

// An index out of range gives an empty object, as Qt returns an undefined value for it; the test
// then fails on the missing members.
QJsonObject messageAt(const QJsonObject &conversation, int index)
{
    return conversation.value(QStringLiteral("messages")).toArray().at(index).toObject();
}

// The conversation JSON with message `index` changed by `edit`.
QJsonObject withMessage(QJsonObject conversation, int index, const std::function<void(QJsonObject &)> &edit)
{
    // Qt's JSON containers hand out copies, so the edited message has to be put back into the
    // array and the array back into the conversation. Without both steps the edit would be lost.
    // The conversation is taken by value, which leaves the caller's object unchanged.
    QJsonArray messages = conversation.value(QStringLiteral("messages")).toArray();
    QJsonObject message = messages.at(index).toObject();
    edit(message);
    messages.replace(index, message);
    conversation.insert(QStringLiteral("messages"), messages);
    return conversation;
}

// Sorted, so the expected lists can be written in order and compared whole; a member too many
// fails just like a missing one. Capitals sort before small letters, hence "connectionID" before
// "connectionName".
QStringList keys(const QJsonObject &object)
{
    QStringList names = object.keys();
    names.sort();
    return names;
}

} // namespace

TEST(ConversationJsonTest, WritingAndReadingGivesTheSameConversation)
{
    const AIConversation conversation = fullConversation(1);
    auto read = roundTrip(conversation);
    ASSERT_TRUE(read.ok()) << read.error().toString().toStdString();
    EXPECT_EQ(*read, conversation);
    // The function needs its namespace here because the local variable `conversation` hides it.
    // This second conversation covers the empty lists and absent values that the full one doesn't
    // have.
    auto bare = roundTrip(conversationtest::conversation(2));
    ASSERT_TRUE(bare.ok());
    EXPECT_EQ(*bare, conversationtest::conversation(2));
}

TEST(ConversationJsonTest, MembersAreNamedAsTheFieldsLetterForLetter)
{
    const QJsonObject json = written(fullConversation(1));
    EXPECT_EQ(keys(json),
        QStringList({"createdAt", "destinations", "id", "messages", "practiceAttempts", "schemaVersion", "scope",
            "sourcePacks", "title", "updatedAt"}));
    // Message 1 has every optional member set. The fourteen names it has beyond the bare message
    // below are the ones the test for null or missing members removes.
    EXPECT_EQ(keys(messageAt(json, 1)),
        QStringList({"adaptationNotes", "attachmentLabels", "citations", "connectionID", "connectionName", "createdAt",
            "endpointHost", "error", "grounding", "id", "kind", "promptText", "promptVersion", "reasoningEcho",
            "removedCitationCount", "replayItems", "requestedModel", "role", "serverModel", "sourcePackID", "state",
            "structured", "task", "text", "usage"}));
    // A bare message keeps its lists, also when empty, and leaves out every absent optional.
    EXPECT_EQ(keys(messageAt(json, 2)),
        QStringList({"adaptationNotes", "attachmentLabels", "citations", "createdAt", "grounding", "id", "kind",
            "removedCitationCount", "role", "state", "text"}));
    EXPECT_EQ(keys(json.value(QStringLiteral("destinations")).toArray().at(0).toObject()),
        QStringList({"carriesHistory", "connectionID", "connectionName", "fromMessageIndex", "host"}));
    EXPECT_EQ(keys(json.value(QStringLiteral("scope")).toObject()),
        QStringList({"componentID", "componentTitle", "courseID", "courseTitle", "lernitID", "lernitTitle"}));
}

TEST(ConversationJsonTest, ValuesTakeTheirFileForms)
{
    const QJsonObject json = written(fullConversation(1));
    const QJsonObject answer = messageAt(json, 1);
    // Ids are written in upper case without braces. The last two digits are the number given to
    // uuid(), so this is uuid(11).
    EXPECT_EQ(answer.value(QStringLiteral("id")).toString(), QStringLiteral("6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A11"));
    EXPECT_EQ(answer.value(QStringLiteral("state")).toString(), QStringLiteral("truncated"));
    EXPECT_EQ(answer.value(QStringLiteral("role")).toString(), QStringLiteral("assistant"));
    EXPECT_EQ(answer.value(QStringLiteral("grounding")).toString(), QStringLiteral("courseMaterial"));
    // Bytes are written as Base64 text, and a list of them as an array with one string for each
    // item.
    EXPECT_EQ(answer.value(QStringLiteral("structured")).toString(), QStringLiteral("eyJpdGVtcyI6W119AP8="));
    EXPECT_EQ(answer.value(QStringLiteral("replayItems")).toArray(), QJsonArray({"aXRlbS0x", "AQI="}));
    // A kind is an object with one member: the name is the kind and the value holds its details. A
    // kind without details, such as chat, still gets an empty object.
    EXPECT_EQ(answer.value(QStringLiteral("kind")).toObject(),
        QJsonObject({{"summary", QJsonObject({{"jobID", "6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A90"}})}}));
    EXPECT_EQ(messageAt(json, 0).value(QStringLiteral("kind")).toObject(), QJsonObject({{"chat", QJsonObject()}}));
    // Dates are written as numbers, and the fraction of a second is kept.
    EXPECT_DOUBLE_EQ(json.value(QStringLiteral("updatedAt")).toDouble(), 1700000009.5);
    const QJsonArray packs = json.value(QStringLiteral("sourcePacks")).toArray();
    // The packs are written as one flat array in which keys and packs take turns, so two packs
    // give four elements: key, pack, key, pack.
    ASSERT_EQ(packs.size(), 4);
    EXPECT_EQ(packs.at(0).toString(), QStringLiteral("6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A01"));
    EXPECT_TRUE(packs.at(1).isObject());
    // An attempt is filed under the message id in upper case, a slash and the id of the item.
    EXPECT_EQ(json.value(QStringLiteral("practiceAttempts")).toObject().keys(),
        QStringList({"6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A11/q1"}));

    // Compared as QJsonValue and not through toArray() or toObject(), which would give an empty
    // container for a missing member too. The members have to be present even when they have
    // nothing in them.
    const QJsonObject empty = written(conversation(2));
    EXPECT_EQ(empty.value(QStringLiteral("sourcePacks")), QJsonValue(QJsonArray()));
    EXPECT_EQ(empty.value(QStringLiteral("practiceAttempts")), QJsonValue(QJsonObject()));
    EXPECT_EQ(empty.value(QStringLiteral("destinations")), QJsonValue(QJsonArray()));
    EXPECT_EQ(empty.value(QStringLiteral("messages")), QJsonValue(QJsonArray()));
}

TEST(ConversationJsonTest, ScopeHasTheSameFormInBothFiles)
{
    AIConversation conversation = conversationtest::conversation(1);
    conversation.scope = ai::ConversationScope();
    conversation.scope.lernitID = 42;
    conversation.messages = {bareMessage(2)};
    // A scope writes only the ids and titles that are set; the others are left out and not written
    // as null.
    const QJsonObject onlyLernit {{"lernitID", 42}};
    EXPECT_EQ(written(conversation).value(QStringLiteral("scope")).toObject(), onlyLernit);
    EXPECT_EQ(
        AIConversationIndexEntry::of(conversation).toJson().value(QStringLiteral("scope")).toObject(), onlyLernit);
    conversation.scope = ai::ConversationScope();
    EXPECT_EQ(written(conversation).value(QStringLiteral("scope")).toObject(), QJsonObject());
}

TEST(ConversationJsonTest, NullOrMissingOptionalMembersReadAsAbsent)
{
    const QJsonObject json = written(fullConversation(1));
    const QStringList optional {"sourcePackID", "connectionID", "connectionName", "endpointHost", "requestedModel",
        "serverModel", "usage", "structured", "replayItems", "reasoningEcho", "error", "promptVersion", "task",
        "promptText"};
    // One copy loses the optional members, the other has them set to null. Both must read as the
    // same conversation, so a file may use either form.
    const auto stripped = AIConversation::fromJson(withMessage(json, 1, [&](QJsonObject &message) {
        for (const QString &key : optional)
            message.remove(key);
    }));
    const auto nulled = AIConversation::fromJson(withMessage(json, 1, [&](QJsonObject &message) {
        for (const QString &key : optional)
            message.insert(key, QJsonValue::Null);
    }));
    ASSERT_TRUE(stripped.ok()) << stripped.error().toString().toStdString();
    ASSERT_TRUE(nulled.ok()) << nulled.error().toString().toStdString();
    EXPECT_EQ(*stripped, *nulled);
    // Equality alone would also hold if both were read as empty values. These checks make sure
    // that the fields are absent.
    const AIMessage &answer = stripped->messages.at(1);
    EXPECT_EQ(answer.usage, std::nullopt);
    EXPECT_EQ(answer.error, std::nullopt);
    EXPECT_EQ(answer.structured, std::nullopt);
    EXPECT_EQ(answer.replayItems, std::nullopt);
    EXPECT_EQ(answer.sourcePackID, std::nullopt);
}

TEST(ConversationJsonTest, UnknownMembersAreDroppedOnTheNextWrite)
{
    QJsonObject json = written(fullConversation(1));
    // One unknown member goes in at the top level and one inside a message, since each level is
    // read on its own.
    json.insert(QStringLiteral("futureField"), 3);
    json = withMessage(json, 0, [](QJsonObject &message) { message.insert(QStringLiteral("mood"), "calm"); });
    auto read = AIConversation::fromJson(json);
    ASSERT_TRUE(read.ok());
    // Unknown members neither fail the reading nor leave a trace in the result, so the next write
    // has nothing to carry over.
    EXPECT_EQ(*read, fullConversation(1));
    const QJsonObject rewritten = written(*read);
    EXPECT_FALSE(rewritten.contains(QStringLiteral("futureField")));
    EXPECT_FALSE(messageAt(rewritten, 0).contains(QStringLiteral("mood")));
}

TEST(ConversationJsonTest, KindObjectsHaveExactlyOneCountingMember)
{
    struct Case
    {
        const char *kind;
        std::optional<MessageKind> expected; // none: the file fails
    };
    // Only known names count towards the one member: "mood" beside "chat" is ignored, while "chat"
    // beside "notice" is one too many. The value must be an object, so null and an array fail. A
    // missing or null jobID means a summary without a job, but a malformed one is an error.
    // Lower-case ids are accepted here, unlike in the keys of practice attempts.
    const Case cases[] = {
        {R"({})", std::nullopt},
        {R"({"chat":{},"notice":{}})", std::nullopt},
        {R"({"chat":{},"mood":{}})", MessageKind::chat()},
        {R"({"summary":{}})", MessageKind::summary()},
        {R"({"summary":{"jobID":null}})", MessageKind::summary()},
        {R"({"summary":{"jobID":"6f1c2a8e-0b5d-4c4e-9a51-3d2b7e8f9a90","x":1}})", MessageKind::summary(uuid(90))},
        {R"({"summary":{"jobID":"not-a-uuid"}})", std::nullopt},
        {R"({"practiceSet":{}})", MessageKind::practiceSet()},
        {R"({"flashcards":{"extra":true}})", MessageKind::flashcards()},
        {R"({"notice":null})", std::nullopt},
        {R"({"chat":[]})", std::nullopt},
    };
    const QJsonObject json = written(fullConversation(1));
    for (const Case &c : cases) {
        const QJsonObject kind = QJsonDocument::fromJson(c.kind).object();
        auto read = AIConversation::fromJson(
            withMessage(json, 0, [&](QJsonObject &message) { message.insert(QStringLiteral("kind"), kind); }));
        // An ASSERT, so that a case with the wrong outcome stops the test at once and is named by
        // its JSON.
        ASSERT_EQ(read.ok(), c.expected.has_value()) << c.kind;
        if (read.ok())
            EXPECT_EQ(read->messages.at(0).kind, *c.expected) << c.kind;
    }
    // Read directly and not through a conversation, to check the exact wording of the error.
    auto none = MessageKind::fromJson(QJsonObject());
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().description, QStringLiteral("Invalid number of keys found, expected one."));
}

// Any one bad member fails the whole file: nothing of the conversation is read.
TEST(ConversationJsonTest, OneBadMemberFailsTheWholeFile)
{
    using Edit = std::function<void(QJsonObject &)>;
    // Each case is a single change to the JSON of a conversation that reads well, with a name to
    // show on failure.
    struct Case
    {
        const char *what;
        Edit edit;
    };
    // Turns an edit of one message into an edit of the whole conversation, so both sorts fit in
    // the same table. The index and the edit are captured by value because the returned function
    // outlives the call.
    auto inMessage = [](int index, Edit edit) -> Edit {
        return [=](QJsonObject &json) { json = withMessage(json, index, edit); };
    };
    // Only the pointer to the key is captured, so callers have to pass string literals, which last
    // as long as the program.
    auto removing = [](const char *key) -> Edit { return [=](QJsonObject &o) { o.remove(QLatin1String(key)); }; };
    auto setting = [](const char *key, QJsonValue value) -> Edit {
        return [=](QJsonObject &o) { o.insert(QLatin1String(key), value); };
    };
    // Besides missing members and wrong types, the table covers values of the right form that
    // don't fit together. The sourcePackID ending in 77 is a proper id, but no pack has it. The
    // attempt key ending in a slash names a message but no item.
    const Case cases[] = {
        {"no destinations", removing("destinations")},
        {"no practiceAttempts", removing("practiceAttempts")},
        {"no sourcePacks", removing("sourcePacks")},
        {"null title", setting("title", QJsonValue::Null)},
        {"title as number", setting("title", 3)},
        {"messages as object", setting("messages", QJsonObject())},
        {"lower-case version string", setting("schemaVersion", "1")},
        {"three-element sourcePacks",
            [](QJsonObject &o) {
                // Removing the last pack leaves its key without a partner: three elements, where
                // keys and packs must come in pairs.
                QJsonArray packs = o.value(QStringLiteral("sourcePacks")).toArray();
                packs.removeLast();
                o.insert(QStringLiteral("sourcePacks"), packs);
            }},
        {"pack key not a UUID",
            [](QJsonObject &o) {
                QJsonArray packs = o.value(QStringLiteral("sourcePacks")).toArray();
                packs.replace(0, QStringLiteral("pack-1"));
                o.insert(QStringLiteral("sourcePacks"), packs);
            }},
        {"pack under another id",
            [](QJsonObject &o) {
                // Swaps the two keys while the packs stay in place. The keys are still valid and
                // distinct, so the file can only be rejected by comparing each key with the id
                // inside its pack. The key at index 2 has to be copied to the front before it is
                // overwritten.
                QJsonArray packs = o.value(QStringLiteral("sourcePacks")).toArray();
                packs.replace(0, packs.at(2));
                packs.replace(2, QStringLiteral("6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A01"));
                o.insert(QStringLiteral("sourcePacks"), packs);
            }},
        {"lower-case attempt key",
            setting("practiceAttempts",
                QJsonObject({{"6f1c2a8e-0b5d-4c4e-9a51-3d2b7e8f9a11/q1",
                    QJsonObject({{"revealedHint", false}, {"checked", false}})}}))},
        {"attempt key without item",
            setting("practiceAttempts",
                QJsonObject({{"6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A11/",
                    QJsonObject({{"revealedHint", false}, {"checked", false}})}}))},
        {"attempt without checked",
            setting("practiceAttempts",
                QJsonObject({{"6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A11/q1", QJsonObject({{"revealedHint", false}})}}))},
        {"unknown state", inMessage(0, setting("state", "done"))},
        {"unknown role", inMessage(0, setting("role", "tutor"))},
        {"unknown grounding", inMessage(0, setting("grounding", "none"))},
        {"no adaptationNotes", inMessage(2, removing("adaptationNotes"))},
        {"no attachmentLabels", inMessage(2, removing("attachmentLabels"))},
        {"no citations", inMessage(2, removing("citations"))},
        {"bad Base64", inMessage(1, setting("structured", "not base64!"))},
        {"bad replay item", inMessage(1, setting("replayItems", QJsonArray({"AQI=", 3})))},
        {"usage as string", inMessage(1, setting("usage", "lots"))},
        {"short message id", inMessage(0, setting("id", "6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A1"))},
        {"pack id naming no pack", inMessage(0, setting("sourcePackID", "6F1C2A8E-0B5D-4C4E-9A51-3D2B7E8F9A77"))},
        {"message as array",
            [](QJsonObject &o) {
                // The added element is an array where an object is expected. The messages before
                // it are intact, yet they are not returned without it.
                QJsonArray messages = o.value(QStringLiteral("messages")).toArray();
                messages.append(QJsonArray());
                o.insert(QStringLiteral("messages"), messages);
            }},
    };
    for (const Case &c : cases) {
        // Written anew for each case, so an edit can't carry over and a rejection is due to that
        // one change. The check after the loop shows that the unedited JSON is accepted.
        QJsonObject json = written(fullConversation(1));
        c.edit(json);
        EXPECT_FALSE(AIConversation::fromJson(json).ok()) << c.what;
    }
    // Attempt keys are read as the writer makes them.
    EXPECT_TRUE(AIConversation::fromJson(written(fullConversation(1))).ok());
}

TEST(ConversationJsonTest, ANumberThatCannotBeWrittenFailsTheEncoding)
{
    // JSON has no form for NaN or infinity. The failure may come from toJson or from the encoder;
    // what counts is that no bytes come out, as a cost silently turned into something else would
    // go unnoticed.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        AIConversation conversation = fullConversation(1);
        conversation.messages[1].usage->costUSD = bad;
        auto json = conversation.toJson();
        const bool encoded = json.ok() && ai::AIFileStore::encode(*json).ok();
        EXPECT_FALSE(encoded);
    }
}

TEST(ConversationJsonTest, IndexFileReadsItsListUnderEitherName)
{
    AIConversationIndexFile file;
    AIConversation first = fullConversation(1);
    // Gives the first entry a scope with a single id while the second keeps that of the full
    // conversation, so the list holds two different scopes.
    first.scope = ai::ConversationScope();
    first.scope.lernitID = 42;
    file.conversations = {AIConversationIndexEntry::of(first), AIConversationIndexEntry::of(fullConversation(2))};
    const QJsonObject json = file.toJson();
    EXPECT_EQ(keys(json), QStringList({"conversations", "schemaVersion"}));
    EXPECT_EQ(keys(json.value(QStringLiteral("conversations")).toArray().at(0).toObject()),
        QStringList({"id", "messageCount", "scope", "title", "updatedAt"}));
    // The entry keeps the number of messages, not the messages: the full conversation has three.
    EXPECT_EQ(file.conversations.at(0).messageCount, 3);

    auto read = AIConversationIndexFile::fromJson(json);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->conversations, file.conversations);

    QJsonObject older = json;
    // take() removes the list from its present name and returns it, so the JSON has it under
    // "entries" alone and the reader can't fall back on the other name.
    older.insert(QStringLiteral("entries"), older.take(QStringLiteral("conversations")));
    auto olderRead = AIConversationIndexFile::fromJson(older);
    ASSERT_TRUE(olderRead.ok());
    EXPECT_EQ(olderRead->conversations, file.conversations);

    QJsonObject broken = json;
    // As in withMessage, each level is a copy and has to be put back for the change to count.
    QJsonArray entries = broken.value(QStringLiteral("conversations")).toArray();
    QJsonObject entry = entries.at(0).toObject();
    entry.remove(QStringLiteral("messageCount"));
    entries.replace(0, entry);
    broken.insert(QStringLiteral("conversations"), entries);
    // One entry without its messageCount fails the whole index, though the second entry is
    // complete.
    EXPECT_FALSE(AIConversationIndexFile::fromJson(broken).ok());
    // An index without a list under either name is an error and is not read as an empty one.
    EXPECT_FALSE(AIConversationIndexFile::fromJson(QJsonObject({{"schemaVersion", 1}})).ok());
}
