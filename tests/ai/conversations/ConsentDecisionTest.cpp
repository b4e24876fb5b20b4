// Which agreement the conversation store asks for before a question leaves the device, and the
// recorded change of destination, over the services' real connection store and real files.

#include "ConversationTestSupport.h"
#include "ServicesTestSupport.h"
#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIFileStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace ai::conversations;
using namespace conversationtest;

namespace ai::conversations {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of AIConsentNeed. Moved into the anonymous namespace below, it would no longer be picked up, and
// a failed comparison would not show the readable debug text.
void PrintTo(const AIConsentNeed &need, std::ostream *out)
{
    *out << need.debugText().toStdString();
}
} // namespace ai::conversations

namespace {

// Stamps the answer with the id, name and host of the connection it came through. The move tests
// rest on this: the store can tell which connection gave the latest answer only from what the
// message itself carries.
AIMessage answerFrom(int n, const ai::AIConnection &connection)
{
    AIMessage message = bareMessage(n, ai::AIRole::assistant);
    message.connectionID = connection.id;
    message.connectionName = connection.name;
    message.endpointHost = connection.host();
    return message;
}

// Role and kind are set together, as a notice written by the store has both.
AIMessage notice(int n)
{
    AIMessage message = bareMessage(n, ai::AIRole::notice);
    message.kind = MessageKind::notice();
    return message;
}

// Builds a pack with `chunks` chunks by repeating the first chunk of pack(n), which must therefore
// have one. The loop starts at 1 because that chunk already counts: packOf(2, 3) appends two
// copies, marked p4 and p5.
ai::grounding::SourcePack packOf(int n, int chunks)
{
    ai::grounding::SourcePack result = pack(n);
    // Taken as a copy, since appending to the list may move its elements and leave a reference
    // dangling.
    const ai::grounding::SourceChunk first = result.chunks.first();
    for (int i = 1; i < chunks; ++i) {
        ai::grounding::SourceChunk chunk = first;
        chunk.marker = QStringLiteral("p%1").arg(3 + i);
        result.chunks.append(chunk);
    }
    return result;
}

// The base for the decisions below: a store with no conversation open and two connections, both
// with destination consent. A need reported for Work or Home as they stand can then only come from
// the open conversation, not from a missing consent.
class ConsentDecisionTest : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so saved() can already use the services. Home has a
    // port in its URL, which the host recorded for it later leaves out.
    ConsentDecisionTest()
    {
        work = saved(QStringLiteral("Work"), QStringLiteral("https://api.example.org/v1"), true);
        home = saved(QStringLiteral("Home"), QStringLiteral("https://llm.example.net:8443/"), true);
    }

    AIConversationStore &store() const { return services.store(); }
    ai::AIConnectionStore &connections() const { return services.connections(); }

    // A connection saved in the connection store; with `agreed`, destination consent recorded
    // there as the panel records it.
    ai::AIConnection saved(const QString &name, const QString &url, bool agreed)
    {
        // Each call makes a new id, so two connections never stand for the same one, even with
        // equal names or URLs.
        ai::AIConnection connection;
        connection.id = QUuid::createUuid();
        connection.name = name;
        connection.baseURL = QUrl(url);
        connection.defaultModel = QStringLiteral("m");
        return services.saved(connection, agreed ? Agreed::Destination : Agreed::Nothing);
    }

    void open(const AIConversation &conversation) { services.open(conversation); }

    // A question and its answer through each given connection in turn.
    static AIConversation answeredBy(const QList<ai::AIConnection> &through)
    {
        // Each connection adds two messages, numbered from 10 on: with {home, work} the questions
        // are 10 and 12 and the answers 11 and 13. The message counts expected by the tests follow
        // from this, two for each connection passed.
        AIConversation result = conversation(1);
        int n = 10;
        for (const ai::AIConnection &connection : through) {
            result.messages.append(bareMessage(n++));
            result.messages.append(answerFrom(n++, connection));
        }
        return result;
    }

    // Declared before the services, which are handed it on construction. Members are destroyed in
    // reverse order, so the transport also outlives them.
    ai::AITransport transport;
    TestServices services {transport};
    ai::AIConnection work;
    ai::AIConnection home;
};

TEST_F(ConsentDecisionTest, DestinationConsentMustNameTheHostExactly)
{
    const QDateTime agreed = at(1700000000000);
    // Host and date are separate optionals so that a half-filled record can be tried; consent
    // counts only when both are there.
    struct Case
    {
        const char *what;
        QString url;
        std::optional<QString> host;
        std::optional<QDateTime> acceptedAt;
        bool asked;
    };
    // The URL is the one about to be used, the host the one agreed to. QUrl gives its host in
    // lower case, without port and path, and decodes %2D to a hyphen, while the recorded host is
    // compared as it stands. That is why "API.example.org" does not match. A URL without a host is
    // compared by its full text.
    const QList<Case> cases {
        {"same host", QStringLiteral("https://api.example.org/v1"), QStringLiteral("api.example.org"), agreed, false},
        {"never accepted", QStringLiteral("https://api.example.org/v1"), std::nullopt, std::nullopt, true},
        {"host without date", QStringLiteral("https://api.example.org/v1"), QStringLiteral("api.example.org"),
            std::nullopt, true},
        {"date without host", QStringLiteral("https://api.example.org/v1"), std::nullopt, agreed, true},
        {"letter case differs", QStringLiteral("https://api.example.org/v1"), QStringLiteral("API.example.org"), agreed,
            true},
        {"other host", QStringLiteral("https://api.example.com/v1"), QStringLiteral("api.example.org"), agreed, true},
        {"port and path do not count", QStringLiteral("http://localhost:11434/api"), QStringLiteral("localhost"),
            agreed, false},
        {"percent-encoding taken off", QStringLiteral("https://my%2Dhost.example/"), QStringLiteral("my-host.example"),
            agreed, false},
        {"no host: whole URL", QStringLiteral("unix:/run/llm.sock"), QStringLiteral("unix:/run/llm.sock"), agreed,
            false},
        {"no host: part of the URL", QStringLiteral("unix:/run/llm.sock"), QStringLiteral("/run/llm.sock"), agreed,
            true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A changed copy that is never saved: the decision is made from the consent in the value
        // passed in, not from the stored connection. It keeps the id of Work, which the expected
        // need names.
        ai::AIConnection connection = work;
        connection.baseURL = QUrl(c.url);
        connection.consent = ai::AIConsentRecord {c.host, c.acceptedAt, std::nullopt, std::nullopt};
        const std::optional<AIConsentNeed> expected
            = c.asked ? std::optional(AIConsentNeed::destination(work.id)) : std::nullopt;
        // With no conversation open, no move can be due, so the result depends on the destination
        // consent alone.
        EXPECT_EQ(store().consentNeed(connection), expected);
    }
}

TEST_F(ConsentDecisionTest, ConsentRecordedByTheConnectionStoreCoversItsConnection)
{
    const ai::AIConnection fresh = saved(QStringLiteral("Fresh"), QStringLiteral("https://x.example.io/v1"), false);
    EXPECT_EQ(store().consentNeed(fresh), AIConsentNeed::destination(fresh.id));
    // This updates the stored connection only. `fresh` still holds the old record, which is why
    // the next check reads the connection from the store again.
    connections().recordDestinationConsent(fresh.id);
    EXPECT_EQ(store().consentNeed(*connections().connection(fresh.id)), std::nullopt);

    // A saved change of host clears the consent, so it is asked for again.
    ai::AIConnection moved = *connections().connection(fresh.id);
    moved.baseURL = QUrl(QStringLiteral("https://y.example.io/v1"));
    // Checked with ASSERT because after a failed save the stored connection would still have its
    // old host and consent, and the next line would mislead.
    ASSERT_TRUE(connections().save(moved, std::nullopt, {}).ok());
    EXPECT_EQ(store().consentNeed(*connections().connection(fresh.id)), AIConsentNeed::destination(fresh.id));
}

TEST_F(ConsentDecisionTest, DestinationIsAskedBeforeAChangeOfDestination)
{
    // Both needs are due here: Other has no consent, and the open conversation was answered
    // through Work. Only one need is returned at a time, so the move shows up once the destination
    // consent is recorded. Its count of 2 is one question and one answer, with no chunks.
    const ai::AIConnection other = saved(QStringLiteral("Other"), QStringLiteral("https://o.example.io/"), false);
    open(answeredBy({work}));
    EXPECT_EQ(store().consentNeed(other), AIConsentNeed::destination(other.id));
    connections().recordDestinationConsent(other.id);
    EXPECT_EQ(
        store().consentNeed(*connections().connection(other.id)), AIConsentNeed::destinationChange(other.id, 2, 0));
}

TEST_F(ConsentDecisionTest, OnlyAnAnswerThroughAnotherConnectionAsksForTheMove)
{
    // No conversation open.
    EXPECT_EQ(store().consentNeed(home), std::nullopt);

    // Questions and notices only: not answered yet, so it may go anywhere.
    AIConversation unanswered = conversation(1);
    // The notice between the questions shows that a message that is neither question nor answer
    // does not tie the conversation to a connection either.
    unanswered.messages = {bareMessage(10), notice(11), bareMessage(12)};
    open(unanswered);
    EXPECT_EQ(store().consentNeed(work), std::nullopt);
    EXPECT_EQ(store().consentNeed(home), std::nullopt);

    // The connection of the latest answer counts, not the first one.
    open(answeredBy({home, work}));
    EXPECT_EQ(store().consentNeed(work), std::nullopt);
    EXPECT_EQ(store().consentNeed(home), AIConsentNeed::destinationChange(home.id, 4, 0));

    // A question after the answer carries no connection and changes nothing.
    AIConversation asked = answeredBy({work});
    asked.messages.append(bareMessage(30));
    open(asked);
    EXPECT_EQ(store().consentNeed(work), std::nullopt);
    EXPECT_EQ(store().consentNeed(home), AIConsentNeed::destinationChange(home.id, 3, 0));
}

TEST_F(ConsentDecisionTest, MoveCountsEveryMessageButNoticesAndEveryStoredChunk)
{
    AIConversation conversation = answeredBy({work});
    // Prepending moves the question from index 0 to 1, which is why its pack is attached to
    // messages[1] below.
    conversation.messages.prepend(bareMessage(5, ai::AIRole::system));
    conversation.messages.append(notice(20));
    // Pack 1 went with the question, pack 2 with an answer retried since: both are counted.
    conversation.sourcePacks.insert(uuid(1), packOf(1, 2));
    conversation.sourcePacks.insert(uuid(2), packOf(2, 3));
    // Only pack 1 is referred to by a message. Pack 2 is merely stored, so counting chunks by
    // following the messages would give 2 and not 5.
    conversation.messages[1].sourcePackID = uuid(1);
    open(conversation);
    // Of the system message, the question, the answer and the notice, the first three count. The
    // chunks are 2 from pack 1 and 3 from pack 2.
    EXPECT_EQ(store().consentNeed(home), AIConsentNeed::destinationChange(home.id, 3, 5));
}

TEST_F(ConsentDecisionTest, AnAgreedMoveHoldsUntilTheLastRecordedChange)
{
    open(answeredBy({work}));
    ASSERT_EQ(store().consentNeed(home), AIConsentNeed::destinationChange(home.id, 2, 0));
    // From here on the latest answer names Work and the latest recorded change names Home. Until
    // Home answers, each of the two can be used without asking.
    store().recordDestinationChange(home);

    // No answer came through Home yet, but the move was agreed.
    EXPECT_EQ(store().consentNeed(home), std::nullopt);
    // The latest answer still came from Work, which has seen everything there is: no question.
    EXPECT_EQ(store().consentNeed(work), std::nullopt);

    // Once Home answered, going back is a move of its own; the notice is not counted.
    store().appendMessage(answerFrom(50, home));
    EXPECT_EQ(store().consentNeed(home), std::nullopt);
    // The messages are now question, answer from Work, notice, answer from Home: three without the
    // notice. The recorded change named Home, so it does not cover the way back.
    EXPECT_EQ(store().consentNeed(work), AIConsentNeed::destinationChange(work.id, 3, 0));
}

TEST_F(ConsentDecisionTest, RecordedChangeAddsANoticeAtTheNextIndexAndSaves)
{
    // A store of its own, with a clock far in the past: the notice takes the wall clock.
    const QDateTime storeTime = at(1600000000000);
    // Shares the connections and the account directory with the services but has its own clock.
    // The lambda captures the time by value, so it does not depend on the local variable.
    AIConversationStore own(
        services->client(), &connections(), services->currentAccountDirectory(), [storeTime] { return storeTime; });

    // Two rounds make four messages and the open question a fifth, so the notice has to land at
    // index 5.
    AIConversation conversation = answeredBy({work, work});
    conversation.messages.append(bareMessage(40));
    ASSERT_EQ(conversation.messages.size(), 5);
    auto json = conversation.toJson();
    ASSERT_TRUE(json.ok());
    // The fixture's open() goes through the services' store, not this one. The conversation is
    // therefore written to the path this store reads and then opened by its id.
    ASSERT_TRUE(ai::AIFileStore::writeFile(own.conversationPath(conversation.id), *json).ok());
    own.openConversation(conversation.id);
    ASSERT_TRUE(own.currentConversation());

    // These two readings enclose the call. A notice stamped by the store's own clock would lie far
    // before the first and fail the range check below.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    own.recordDestinationChange(home);
    const QDateTime after = QDateTime::currentDateTimeUtc();

    ASSERT_TRUE(own.currentConversation());
    const AIConversation &now = *own.currentConversation();
    ASSERT_EQ(now.destinations.size(), 1);
    // The index is that of the notice itself, the first message after the change. The host is
    // recorded without the port 8443 of Home's URL.
    EXPECT_EQ(now.destinations.last(),
        (DestinationChange {5, home.id, QStringLiteral("Home"), QStringLiteral("llm.example.net"), true}));
    ASSERT_EQ(now.messages.size(), 6);
    EXPECT_EQ(now.messages.mid(0, 5), conversation.messages);

    const AIMessage &added = now.messages[5];
    // The whole message is compared, so a field set by mistake shows up too. The id and the time
    // can't be known beforehand; they are copied from the notice and checked on their own
    // afterwards.
    AIMessage expected;
    expected.id = added.id;
    expected.role = ai::AIRole::notice;
    expected.text = QStringLiteral("Sent to \u201CHome\u201D (llm.example.net) from here.");
    expected.state = AIMessageState::Complete;
    expected.kind = MessageKind::notice();
    expected.grounding = ai::grounding::GroundingBadge::GeneralKnowledge;
    expected.createdAt = added.createdAt;
    EXPECT_EQ(added, expected);
    EXPECT_FALSE(added.id.isNull());
    EXPECT_GE(added.createdAt, before);
    EXPECT_LE(added.createdAt, after);
    // Recording a move leaves the conversation's own time as it was, although a message is added
    // and the file is saved.
    EXPECT_EQ(now.updatedAt, conversation.updatedAt);

    // Saved: the file reads back as the open conversation and the index lists it.
    QFile file(own.conversationPath(conversation.id));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto read = AIConversation::fromJson(QJsonDocument::fromJson(file.readAll()).object());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read->destinations, now.destinations);
    EXPECT_EQ(read->messages.size(), 6);
    EXPECT_EQ(read->messages[5].text, expected.text);
    ASSERT_FALSE(own.index().isEmpty());
    EXPECT_EQ(own.index().first().id, conversation.id);
}

TEST_F(ConsentDecisionTest, RecordedChangeKeepsTheConnectionNameAsWritten)
{
    // "%2" in the name looks like a QString::arg placeholder. If the name were filled in first and
    // the host by a second arg() call, the host would replace it inside the name as well, giving
    // "50llm.example.net". The quotation marks in the name must also stay as they are.
    ai::AIConnection odd = home;
    odd.name = QStringLiteral("50%2 \u201Cfast\u201D");
    open(answeredBy({work}));
    store().recordDestinationChange(odd);
    EXPECT_EQ(store().currentConversation()->messages.last().text,
        QStringLiteral("Sent to \u201C50%2 \u201Cfast\u201D\u201D (llm.example.net) from here."));
}

TEST_F(ConsentDecisionTest, RecordedChangeWithoutAnOpenConversationDoesNothing)
{
    ASSERT_FALSE(store().currentConversation());
    // The spies are connected before the call, so a signal sent during it would be counted.
    QSignalSpy current(&store(), &AIConversationStore::currentConversationChanged);
    QSignalSpy index(&store(), &AIConversationStore::indexChanged);
    store().recordDestinationChange(home);
    EXPECT_FALSE(store().currentConversation());
    EXPECT_EQ(current.count(), 0);
    EXPECT_EQ(index.count(), 0);
    // The directory is not there either, so the call has not even prepared a save.
    EXPECT_FALSE(QDir(store().conversationsDirectory()).exists());
}

} // namespace
