// The learner's practice attempts kept in conversation files, and the marking of typed answers
// through the real AI client against a provider on the HTTPS test server.

#include "../client/AIClientTestSupport.h"
#include "ConversationTestSupport.h"
#include "ServicesTestSupport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "support/Await.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace ai::conversations;
using namespace conversationtest;
using ai::practice::PracticeAttempt;
using ai::practice::PracticeSet;
using Marking = ShortAnswerMarking;

namespace {

// The text stops right after "Question: " so the request test can append the question, reference
// and answer and compare the whole user message. Any rewording of the instruction shows up there
// as a mismatch.
const QString markingInstruction = QStringLiteral(
    "Mark the learner's answer to a practice question against the reference answer. Be lenient on wording and "
    "strict on meaning. Reply in two parts: first \"Correct\", \"Partly correct\" or \"Not correct\", then one or "
    "two sentences explaining why.\n\nQuestion: ");

// Passing nullopt makes an item without a reference answer, which the marking has to accept. The
// id q1 is the second half of the key under which an attempt is stored.
PracticeSet::Item shortItem(std::optional<QString> reference = QStringLiteral("It halves the range."))
{
    PracticeSet::Item item;
    item.id = QStringLiteral("q1");
    item.type = QStringLiteral("short");
    item.question = QStringLiteral("Why is binary search fast?");
    item.referenceAnswer = std::move(reference);
    item.explanation = QStringLiteral("Each step halves it.");
    return item;
}

// A body that is not JSON parses to an empty object, so later lookups give empty values and fail
// their expectations instead of crashing.
QJsonObject bodyOf(const aitest::ReceivedRequest &request)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

class PracticeAttemptsTest : public ::testing::Test
{
protected:
    // The server's certificate authorities must be trusted before the first request, or the HTTPS
    // handshake would fail. The connection is saved with consent for its destination, so each test
    // starts able to send and takes away only what it wants to be missing.
    PracticeAttemptsTest()
    {
        transport.httpClient().addTrustedAuthorities(server.authorities());
        connection = services.saved(aitest::chatConnection(server), Agreed::Destination);
    }

    AIConversationStore &store() const { return services.store(); }
    ai::AIConnectionStore &connections() const { return services.connections(); }
    // Saves through the test services and returns the connection they hand back. Callers keep that
    // result rather than the object they passed in.
    ai::AIConnection saved(const ai::AIConnection &made, bool agreed)
    {
        return services.saved(made, agreed ? Agreed::Destination : Agreed::Nothing);
    }

    // A question and a practice-set answer from `through`, written as the app writes it.
    AIConversation practiceConversation(int n, const std::optional<QString> &model = QStringLiteral("m-practice"))
    {
        AIConversation result = conversation(n);
        result.messages.append(bareMessage(n * 10));
        AIMessage answer = bareMessage(n * 10 + 1, ai::AIRole::assistant);
        answer.kind = MessageKind::practiceSet();
        answer.state = AIMessageState::Complete;
        answer.connectionID = connection.id;
        answer.connectionName = connection.name;
        answer.requestedModel = model;
        result.messages.append(answer);
        return result;
    }

    // Saved as the store saves a conversation (file and index entry), then opened.
    void open(const AIConversation &conversation)
    {
        store().saveConversation(conversation);
        ASSERT_FALSE(store().persistenceError().has_value()) << store().persistenceError()->toStdString();
        store().openConversation(conversation.id);
        ASSERT_TRUE(store().currentConversation());
    }

    // Returns the raw bytes so that tests can compare whole files and notice any rewrite that
    // changes content. A file that cannot be opened reads as empty.
    QByteArray fileOf(const QUuid &id) const
    {
        QFile file(store().conversationPath(id));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QJsonObject attemptsInFile(const QUuid &id) const
    {
        return QJsonDocument::fromJson(fileOf(id)).object().value(u"practiceAttempts").toObject();
    }

    // Waits for the marking to finish, so it suits tests that need nothing to happen in between.
    // The default answer has a space at both ends on purpose: the request test checks that they
    // reach the provider.
    Marking mark(const QUuid &message, const PracticeSet::Item &item = shortItem(),
        const QString &answer = QStringLiteral(" It cuts the range in half. "))
    {
        return test::await(store().markShortAnswer(message, item, answer));
    }

    // The declaration order matters, because members are built from top to bottom and destroyed in
    // reverse. The provider and the transport need the server, and the services need the transport
    // and the address of the list of waits, so each stands below what it uses.
    test::HttpsTestServer server;
    aitest::ScriptedProvider provider {server};
    ai::AITransport transport; // destroyed before the server
    QList<double> waits;
    TestServices services {transport, aitest::recordingSleep(&waits)};
    ai::AIConnection connection;
};

// Two conversations are needed so that the index has an order to change. Conversation 2 was opened
// last and leads the index; after the attempt is recorded in conversation 1, that one leads while
// its updatedAt stays the same.
TEST_F(PracticeAttemptsTest, AnAttemptIsKeptUnderTheMessageAndItemAndSavedWithoutANewDate)
{
    open(practiceConversation(1));
    open(practiceConversation(2));
    const QUuid message = uuid(21);
    ASSERT_EQ(store().index().first().id, uuid(2));
    store().openConversation(uuid(1));
    const QDateTime updated = store().currentConversation()->updatedAt;

    // Two fields get values that differ from a default attempt. Otherwise a lookup that found
    // nothing would compare equal to the recorded one.
    PracticeAttempt attempt;
    attempt.chosenIndex = 2;
    attempt.revealedHint = true;
    const QUuid first = uuid(11);
    store().recordPracticeAttempt(attempt, first, QStringLiteral("q1"));

    EXPECT_EQ(store().practiceAttempt(first, QStringLiteral("q1")), attempt);
    // A lookup that finds nothing returns a default attempt. Both halves of the key count: the
    // same item id under message 21 is another entry, and "Q1" does not match "q1".
    EXPECT_EQ(store().practiceAttempt(message, QStringLiteral("q1")), PracticeAttempt());
    EXPECT_EQ(store().practiceAttempt(first, QStringLiteral("Q1")), PracticeAttempt());
    EXPECT_EQ(store().currentConversation()->updatedAt, updated);
    ASSERT_FALSE(store().index().isEmpty());
    EXPECT_EQ(store().index().first().id, uuid(1));
    EXPECT_EQ(store().index().first().updatedAt, updated);
    // The file keys the attempt by the upper-case id; a lower-case one is another key.
    const QJsonObject attempts = attemptsInFile(uuid(1));
    EXPECT_EQ(attempts.keys(), QStringList({first.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("/q1")}));
    // Leaving conversation 1 and coming back checks that the attempt belongs to the saved
    // conversation and not just to the view of it that was open during recording.
    store().openConversation(uuid(2));
    store().openConversation(uuid(1));
    EXPECT_EQ(store().practiceAttempt(first, QStringLiteral("q1")), attempt);
}

// The marking ends after the learner opened another conversation: the view's attempt goes to the
// conversation that holds the practice message, in its file, and the open one stays as it was.
TEST_F(PracticeAttemptsTest, AnAttemptAfterAnotherConversationOpenedGoesToTheMessagesConversation)
{
    // Conversation 2 is opened first so that conversation 1, which holds message 11, is the open
    // one when the marking starts.
    open(practiceConversation(2));
    open(practiceConversation(1));
    // The bytes are taken before anything else happens, so the later comparison covers the
    // marking, the switch and the recording together.
    const QByteArray otherFile = fileOf(uuid(2));
    // The reply is held back until it is released by name. This guarantees that the switch to the
    // other conversation happens while the marking is still waiting, whatever the timing of the
    // machine.
    provider.script({server.held("reply", aitest::eventStream(aitest::chatStream({"Correct."})))});

    // The task is kept instead of awaited at once, since the switch and the release have to come
    // between its start and its end. Awaiting here would wait for a reply that nobody releases.
    QCoro::Task<Marking> marking = store().markShortAnswer(uuid(11), shortItem(), QStringLiteral("halves"));
    store().openConversation(uuid(2));
    server.release("reply");
    const Marking result = test::await(std::move(marking));
    ASSERT_TRUE(result.isReply()) << result.text().toStdString();

    // The attempt is put together from the finished marking and recorded only now, with
    // conversation 2 open. The store therefore has to find the owner by message id and cannot
    // simply use the current conversation.
    PracticeAttempt attempt;
    attempt.typedAnswer = QStringLiteral("halves");
    attempt.checked = true;
    attempt.correct = true;
    attempt.feedback = result.replyText();
    store().recordPracticeAttempt(attempt, uuid(11), QStringLiteral("q1"));

    EXPECT_TRUE(store().currentConversation()->practiceAttempts.isEmpty());
    EXPECT_EQ(fileOf(uuid(2)), otherFile);
    // Recording moves conversation 1 to the front of the index even though conversation 2 is the
    // open one.
    EXPECT_EQ(store().index().first().id, uuid(1));
    store().openConversation(uuid(1));
    EXPECT_EQ(store().practiceAttempt(uuid(11), QStringLiteral("q1")), attempt);

    // A message no conversation holds takes no attempt anywhere.
    const QByteArray before = fileOf(uuid(1));
    // An unknown message id is silently ignored: no file changes, and a lookup under that id still
    // gives a default attempt.
    store().recordPracticeAttempt(attempt, uuid(77), QStringLiteral("q1"));
    EXPECT_EQ(fileOf(uuid(1)), before);
    EXPECT_EQ(store().practiceAttempt(uuid(77), QStringLiteral("q1")), PracticeAttempt());
}

// The first fields are what the message, the connection and the item contain; model and sentLimit
// are what the request must then carry. The sent limit is the smaller of the connection's limit
// and 512, so 4096 becomes 512 and 300 stays 300.
struct RequestCase
{
    const char *name;
    std::optional<QString> requestedModel;
    qint64 connectionLimit;
    std::optional<QString> reference;
    QString model;
    qint64 sentLimit;
};

TEST_F(PracticeAttemptsTest, TheMarkingRequestCarriesTheInstructionAndNoSources)
{
    const QList<RequestCase> cases = {
        {"the message's model, a limit above 512", QStringLiteral("m-practice"), 4096,
            QStringLiteral("It halves the range."), QStringLiteral("m-practice"), 512},
        {"the default model, a limit below 512, no reference", std::nullopt, 300, std::nullopt,
            QStringLiteral("gpt-test"), 300},
    };
    // Each case gets its own conversation, so its practice message can record its own requested
    // model: message 11 in the first round, 21 in the second.
    int n = 1;
    for (const RequestCase &test : cases) {
        // The limit is changed on a copy and saved again with consent. The returned connection
        // replaces the fixture's, because practiceConversation reads its id and name from there.
        ai::AIConnection changed = connection;
        changed.parameters.maxOutputTokens = test.connectionLimit;
        connection = saved(changed, true);
        open(practiceConversation(n, test.requestedModel));
        // The pieces are placed inside JSON strings, so the doubled backslash reaches the client
        // as a line break. Joined, they give "  Correct: it halves the range." plus that break,
        // and the reply text must come out trimmed at both ends.
        provider.script({aitest::eventStream(aitest::chatStream({"  Correct", ": it halves", " the range.\\n"}))});

        const Marking result = mark(uuid(n * 10 + 1), shortItem(test.reference));
        ASSERT_TRUE(result.isReply()) << test.name << ": " << result.text().toStdString();
        EXPECT_EQ(result.replyText(), QStringLiteral("Correct: it halves the range.")) << test.name;

        ASSERT_EQ(provider.count(), 1u) << test.name;
        const QJsonObject body = bodyOf(provider.received()[0]);
        EXPECT_EQ(body.value(u"model").toString(), test.model) << test.name;
        // The name of the token limit field differs between endpoints, so it is read from the
        // connection's dialect instead of being written out here.
        EXPECT_EQ(body.value(connection.dialect.maxTokensField).toInteger(), test.sentLimit) << test.name;
        EXPECT_FALSE(body.contains(u"response_format")) << test.name;
        const QJsonArray messages = body.value(u"messages").toArray();
        // Exactly two messages, system and user, show that the conversation's history is not sent
        // along with the marking.
        ASSERT_EQ(messages.size(), 2) << test.name;
        EXPECT_EQ(messages[0].toObject().value(u"content").toString(), AITask::systemPrompt(false, std::nullopt));
        EXPECT_FALSE(messages[0].toObject().value(u"content").toString().contains(QStringLiteral("SOURCE")));
        // The answer goes out untrimmed, which is why two spaces follow "Learner's answer:". A
        // missing reference leaves its line in place with nothing after the label.
        EXPECT_EQ(messages[1].toObject().value(u"content").toString(),
            markingInstruction + QStringLiteral("Why is binary search fast?\nReference answer: ")
                + test.reference.value_or(QString())
                + QStringLiteral("\nLearner's answer:  It cuts the range in half. "))
            << test.name;
        ++n;
    }
}

// It runs beside a streaming answer: the in-flight state, the stream task and the files stay.
TEST_F(PracticeAttemptsTest, MarkingAddsNothingAndLeavesTheRunningAnswerAlone)
{
    open(practiceConversation(1));
    // A full copy is taken, because the store's own object is what the marking could change.
    // Comparing all of it afterwards covers messages, attempts and dates at once.
    const AIConversation before = *store().currentConversation();
    const QByteArray file = fileOf(uuid(1));
    // Setting a token by hand makes the store look as if an answer were streaming, without a
    // second request. The marking must neither replace nor cancel it.
    const core::CancelToken running;
    store().setStreamTask(running);
    // A stream that ends normally without text still counts as a reply, with an empty text, and is
    // not turned into a failure.
    provider.script({aitest::eventStream(aitest::chatStream({""}))});

    const Marking result = mark(uuid(11));
    ASSERT_TRUE(result.isReply());
    EXPECT_EQ(result.replyText(), QString());
    EXPECT_EQ(*store().currentConversation(), before);
    EXPECT_EQ(fileOf(uuid(1)), file);
    EXPECT_FALSE(store().inFlightMessageID().has_value());
    ASSERT_TRUE(store().streamTask().has_value());
    EXPECT_FALSE(store().streamTask()->isCancelled());
}

// Two markings at once, both still unanswered when the second request arrives: each gets its reply.
TEST_F(PracticeAttemptsTest, MarkingsRunSideBySide)
{
    open(practiceConversation(1));
    // Both responses wait at the same gate, so neither marking can finish before the other has
    // been sent.
    provider.script({server.held("both", aitest::eventStream(aitest::chatStream({"Correct."}))),
        server.held("both", aitest::eventStream(aitest::chatStream({"Not correct."})))});
    QCoro::Task<Marking> first = store().markShortAnswer(uuid(11), shortItem(), QStringLiteral("one"));
    QCoro::Task<Marking> second = store().markShortAnswer(uuid(11), shortItem(), QStringLiteral("two"));
    // If markings waited for one another, the second request would never arrive while the first is
    // held, and this would time out after 20 seconds. The wait also keeps the event loop running,
    // which the requests need to get out.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.heldAt("both") == 2; }, 20'000));
    server.release("both");
    const Marking one = test::await(std::move(first));
    const Marking two = test::await(std::move(second));
    ASSERT_TRUE(one.isReply() && two.isReply());
    // Compared as sets, because either request may reach the server first and take the first
    // scripted response.
    EXPECT_EQ(QSet<QString>({one.replyText(), two.replyText()}),
        QSet<QString>({QStringLiteral("Correct."), QStringLiteral("Not correct.")}));
    EXPECT_EQ(provider.count(), 2u);
}

// Pairs an HTTP status with the error the marking must report for it; the name only labels failed
// expectations.
struct FailureCase
{
    const char *name;
    int status;
    ai::AIError::Case error;
};

TEST_F(PracticeAttemptsTest, AFailedRequestIsAFailureNotAReply)
{
    const QList<FailureCase> cases = {
        {"server error", 500, ai::AIError::Case::providerUnavailable},
        {"rejected key", 401, ai::AIError::Case::invalidCredentials},
    };
    open(practiceConversation(1));
    // One conversation serves both cases, so the second also shows that a marking can be started
    // again after a failed one.
    for (const FailureCase &test : cases) {
        provider.script({server.status(test.status, R"({"error":{"message":"no"}})", {}, "application/json")});
        const Marking result = mark(uuid(11));
        EXPECT_EQ(result.kind(), Marking::Case::failed) << test.name;
        ASSERT_TRUE(result.error().has_value()) << test.name;
        EXPECT_EQ(result.error()->errorCase(), test.error) << test.name;
        // For a failure, text() gives the error's message while replyText() stays empty. A caller
        // that stores replyText() as feedback therefore never stores an error as if it were the
        // provider's judgement.
        EXPECT_EQ(result.text(), result.error()->message()) << test.name;
        EXPECT_FALSE(result.text().isEmpty()) << test.name;
        EXPECT_EQ(result.replyText(), QString()) << test.name;
    }
}

// The obstacles are met one after another in a single test: nothing open, an unknown message,
// consent for another host, and finally no connection. Each marking must name its own reason, and
// the order of the steps matters because each builds on the state left by the one before.
TEST_F(PracticeAttemptsTest, NothingIsSentWithoutConsentAConnectionOrTheMessage)
{
    // A response is ready in case a request does get out. It would then be counted below instead
    // of being lost in a provider error.
    provider.script({aitest::eventStream(aitest::chatStream({"Correct."}))});
    EXPECT_EQ(mark(uuid(11)).reason(), Marking::NotSentReason::noConversation);

    open(practiceConversation(1));
    EXPECT_EQ(mark(uuid(99)).reason(), Marking::NotSentReason::noMessage);

    // Consent was given for another host: the connection points elsewhere now.
    ai::AIConnection moved = connection;
    moved.consent.host = QStringLiteral("api.example.org");
    ASSERT_TRUE(connections().save(moved, std::nullopt, {}).ok());
    // Confirms the precondition: the stored consent no longer covers the connection's host.
    // Without this check, a save that restored the consent would make the next expectation fail
    // for an unclear reason.
    ASSERT_FALSE(connections().connection(connection.id)->consent.covers(connection.host()));
    const Marking withoutConsent = mark(uuid(11));
    EXPECT_EQ(withoutConsent.kind(), Marking::Case::notSent);
    EXPECT_EQ(withoutConsent.reason(), Marking::NotSentReason::noConsent);
    EXPECT_FALSE(withoutConsent.text().isEmpty());

    // The practice message still names the removed connection's id, so the lookup by that id has
    // to come back empty and end the marking.
    ASSERT_TRUE(connections().remove(connection.id).ok());
    EXPECT_EQ(mark(uuid(11)).reason(), Marking::NotSentReason::noConnection);

    // Checked once at the end for all four attempts. The server's own counter is included so that
    // a request the script did not account for would be noticed too.
    EXPECT_EQ(provider.count(), 0u);
    EXPECT_EQ(server.requestCount(), 0);
}

} // namespace
