/*
 * Drives AIClient's streaming calls end to end against an HTTPS test server and checks the events,
 * the closing error, the requests that arrived and the waits asked for between attempts. A typical
 * test loads the provider's script, runs one call through the fixture and compares the two sides.
 * Waits go into a list instead of being slept unless a test passes its own sleep, so retry timing
 * is asserted as plain numbers. The rules for retrying are also checked directly, without a
 * server, and one test replays recorded answers for four wire protocols.
 */
#include "AIClientTestSupport.h"
#include "ai/client/AIClientRun.h"
#include "support/Await.h"

#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

using ai::AIClient;
using ai::AIError;
using ai::AIStreamEvent;
using namespace std::chrono_literals;

namespace {

const QString accountKey = QStringLiteral("local");
const QString storedKey = QStringLiteral("sk-stored-key-123456");

// The member order matters: the provider registers its route on the server and the connection
// takes its URL from it, so the server has to be constructed first.
class AIClientStreamTest : public ::testing::Test
{
protected:
    AIClientStreamTest()
    {
        // The server brings its own certificate authorities, which the HTTP client must trust
        // before the first request. The key is stored under the same connection id and account key
        // that run() passes to stream().
        transport.httpClient().addTrustedAuthorities(server.authorities());
        (void)vault.setSecret(storedKey, connection.id, accountKey);
    }

    // An empty Sleep tests as false and selects the recording one; a test that needs real time or
    // a side effect between attempts passes its own.
    AIClient client(AIClient::Sleep sleep = {})
    {
        return AIClient(
            vault, transport, ai::AIProviderCatalogue(), sleep ? std::move(sleep) : aitest::recordingSleep(&waits));
    }

    // Without an override the key comes from the vault; an override is used in its place, even
    // when a usable key is stored.
    ai::AIEventStream::Collected run(
        const ai::AIRequest &request = aitest::question(), std::optional<QString> keyOverride = std::nullopt)
    {
        // The client is a temporary that is gone when this statement ends, before the stream is
        // collected. The vault, the transport and the list of waits are fixture members, so they
        // are still there while the stream runs.
        ai::AIEventStream stream = client().stream(request, connection, accountKey, std::move(keyOverride));
        // waitFor runs a nested event loop until the task is done, which lets Qt's network and
        // timer events proceed on this thread.
        return QCoro::waitFor(stream.collect());
    }

    // Joins the text deltas in order and skips other kinds of event, so "Hel" and "lo" give
    // "Hello" whatever comes before, between or after them.
    static QString text(const QList<AIStreamEvent> &events)
    {
        QString joined;
        for (const AIStreamEvent &event : events) {
            if (const auto *delta = std::get_if<AIStreamEvent::TextDelta>(&event.value))
                joined += delta->text;
        }
        return joined;
    }

    test::HttpsTestServer server;
    aitest::ScriptedProvider provider {server};
    ai::InMemoryAICredentialVault vault;
    ai::AITransport transport; // destroyed before the server
    ai::AIConnection connection = aitest::chatConnection(server);
    QList<double> waits;
};

} // namespace

TEST_F(AIClientStreamTest, StreamsTheAnswerWithTheStoredKeyAndFinishes)
{
    // chatStream wraps the two deltas in an opening chunk that carries only the role and a closing
    // chunk with the finish reason, which is why Started is expected first and Finished last.
    provider.script({aitest::eventStream(aitest::chatStream({"Hel", "lo"}))});
    const auto collected = run();
    ASSERT_FALSE(collected.error.has_value()) << collected.error->kind().toStdString();
    EXPECT_EQ(text(collected.events), QStringLiteral("Hello"));
    ASSERT_FALSE(collected.events.isEmpty());
    EXPECT_TRUE(std::holds_alternative<AIStreamEvent::Started>(collected.events.first().value));
    EXPECT_TRUE(std::holds_alternative<AIStreamEvent::Finished>(collected.events.last().value));
    ASSERT_EQ(provider.count(), 1u);
    EXPECT_EQ(provider.received()[0].authorization, "Bearer " + storedKey.toStdString());
}

// Real time on purpose: the wait before the second request is the provider's Retry-After.
TEST_F(AIClientStreamTest, WaitsTheRetryAfterSecondsBeforeTheSecondRequest)
{
    provider.script({server.rateLimited("5", R"({"error":{"message":"Slow down"}})"),
        aitest::eventStream(aitest::chatStream({"OK"}))});
    // standardSleep really waits; the recording sleep would send the second request at once and
    // the arrival times would prove nothing.
    ai::AIEventStream stream = client(AIClient::standardSleep()).stream(aitest::question(), connection, accountKey);
    const auto collected = QCoro::waitFor(stream.collect());
    ASSERT_FALSE(collected.error.has_value()) << collected.error->kind().toStdString();
    EXPECT_EQ(text(collected.events), QStringLiteral("OK"));
    const auto received = provider.received();
    ASSERT_EQ(received.size(), 2u);
    // Both times are taken by the server as the requests come in. The upper bound leaves five
    // seconds of slack for a slow machine.
    EXPECT_GE(received[1].arrival - received[0].arrival, 5s);
    EXPECT_LT(received[1].arrival - received[0].arrival, 10s);
}

TEST_F(AIClientStreamTest, ThreeRateLimitsEndInTheRateLimitAfterWaitsOfTwoAndSixSeconds)
{
    // One handler is enough for three requests because the last one repeats. The empty Retry-After
    // value leaves the error without a delay, so the client falls back on its own steps of 2 and 6
    // seconds.
    provider.script({server.rateLimited("")});
    const auto collected = run();
    ASSERT_TRUE(collected.error.has_value());
    EXPECT_EQ(collected.error->errorCase(), AIError::Case::rateLimited);
    EXPECT_FALSE(collected.error->retryAfter().has_value());
    EXPECT_EQ(provider.count(), 3u);
    // Three requests have two gaps between them: the third refusal ends the call without another
    // wait.
    EXPECT_EQ(waits, (QList<double> {2.0, 6.0}));
    EXPECT_TRUE(collected.events.isEmpty());
}

TEST_F(AIClientStreamTest, ARetryAfterAboveAMinuteWaitsAMinute)
{
    // The provider asks for 120 seconds, and the client must ask its sleep for 60.0.
    provider.script({server.rateLimited("120"), aitest::eventStream(aitest::chatStream({"OK"}))});
    const auto collected = run();
    ASSERT_FALSE(collected.error.has_value());
    EXPECT_EQ(waits, (QList<double> {60.0}));
}

TEST_F(AIClientStreamTest, RetriesADocumentedOverloadButNotAnyOtherServerError)
{
    // Both statuses count as an overload: 503 leads to a wait of 2 seconds, 529 to one of 6, and
    // the third request gets the answer.
    provider.script({server.status(503, "busy"), server.status(529, "overloaded"),
        aitest::eventStream(aitest::chatStream({"fine"}))});
    const auto recovered = run();
    ASSERT_FALSE(recovered.error.has_value());
    EXPECT_EQ(text(recovered.events), QStringLiteral("fine"));
    EXPECT_EQ(waits, (QList<double> {2.0, 6.0}));

    // The list belongs to the fixture and grows over several runs, so it is emptied before the
    // second half. The request count needs no such step, since script() resets it.
    waits.clear();
    // The second handler is there to expose a retry: if the client asked again after the 500, the
    // call would succeed with "never" and the count would be 2.
    provider.script({server.status(500, "oops"), aitest::eventStream(aitest::chatStream({"never"}))});
    const auto failed = run();
    ASSERT_TRUE(failed.error.has_value());
    EXPECT_EQ(failed.error->errorCase(), AIError::Case::providerUnavailable);
    EXPECT_FALSE(failed.error->documentedRejection());
    EXPECT_EQ(provider.count(), 1u);
    EXPECT_TRUE(waits.isEmpty());
}

TEST_F(AIClientStreamTest, RetriesARefusedConnectionThatNeverSentAnything)
{
    // The scripted provider takes no part here. A refused connection fails before any byte of the
    // request goes out, so asking again cannot make a provider answer twice; the usual two retries
    // follow.
    connection.baseURL = QUrl(QStringLiteral("https://127.0.0.1:1/v1"));
    const auto collected = run();
    ASSERT_TRUE(collected.error.has_value());
    EXPECT_EQ(collected.error->errorCase(), AIError::Case::network);
    EXPECT_TRUE(collected.error->neverSent());
    EXPECT_EQ(waits, (QList<double> {2.0, 6.0}));
}

TEST_F(AIClientStreamTest, ReadsTheKeyAgainOnEveryAttempt)
{
    provider.script({server.rateLimited("1"), aitest::eventStream(aitest::chatStream({"OK"}))});
    const QString rotated = QStringLiteral("sk-rotated-key-654321");
    // The sleep runs between the first refusal and the second request, so replacing the key here
    // changes the vault at exactly that moment. A client that kept the key from the first attempt
    // would send the old one twice.
    AIClient::Sleep rotate = [this, rotated](double seconds, core::CancelToken cancel) {
        (void)vault.setSecret(rotated, connection.id, accountKey);
        return aitest::recordingSleep(&waits)(seconds, std::move(cancel));
    };
    ai::AIEventStream stream = client(rotate).stream(aitest::question(), connection, accountKey);
    const auto collected = QCoro::waitFor(stream.collect());
    ASSERT_FALSE(collected.error.has_value());
    const auto received = provider.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].authorization, "Bearer " + storedKey.toStdString());
    EXPECT_EQ(received[1].authorization, "Bearer " + rotated.toStdString());
}

TEST_F(AIClientStreamTest, ARejectedTemperatureIsDroppedOnceWithItsNoteBeforeTheAnswer)
{
    // question() sets a temperature, so the first request carries the field that this answer
    // rejects.
    provider.script({aitest::rejectedParameter("temperature"), aitest::eventStream(aitest::chatStream({"Hi"}))});
    const auto collected = run();
    ASSERT_FALSE(collected.error.has_value()) << collected.error->kind().toStdString();
    ASSERT_GE(collected.events.size(), 2);
    // The adaptation has to be the first event, so that a reader learns of the changed request
    // before any of its answer arrives.
    const auto *adaptation = std::get_if<AIStreamEvent::Adaptation>(&collected.events.first().value);
    ASSERT_NE(adaptation, nullptr);
    EXPECT_EQ(
        adaptation->note, QStringLiteral("Sent without \u201Ctemperature\u201D \u2014 this model does not accept it."));
    EXPECT_TRUE(adaptation->adaptations.droppedOptionalFields.contains(QStringLiteral("temperature")));
    EXPECT_EQ(text(collected.events), QStringLiteral("Hi"));
    const auto received = provider.received();
    ASSERT_EQ(received.size(), 2u);
    // The search includes the quotation marks in order to match the JSON field name. The field is
    // in the first body and gone from the second.
    EXPECT_NE(received[0].body.find("\"temperature\""), std::string::npos);
    EXPECT_EQ(received[1].body.find("\"temperature\""), std::string::npos);
    // Sending the adapted request is not a retry after overload, so it goes out without a wait.
    EXPECT_TRUE(waits.isEmpty());
}

TEST_F(AIClientStreamTest, ASecondRejectedParameterInTheSameCallEndsWithThatError)
{
    auto request = aitest::question();
    // With top_p set as well, the second request still has an optional field that can be rejected
    // once the temperature is gone.
    request.parameters.topP = 0.9;
    provider.script({aitest::rejectedParameter("temperature"), aitest::rejectedParameter("top_p")});
    const auto collected = run(request);
    ASSERT_TRUE(collected.error.has_value());
    EXPECT_EQ(collected.error->errorCase(), AIError::Case::unsupportedParameter);
    EXPECT_EQ(collected.error->name(), QStringLiteral("top_p"));
    // One call adapts at most once: the first rejection drops the temperature and emits the single
    // event, the second is returned as the error although top_p could have been dropped too.
    EXPECT_EQ(collected.events.size(), 1);
    EXPECT_EQ(provider.count(), 2u);
}

TEST_F(AIClientStreamTest, CancellingTheReaderEndsTheStreamAsCancelled)
{
    // The slow body keeps the answer unfinished while the reader takes the first delta and
    // cancels, so that cancel() meets a stream that is still running.
    provider.script(
        {server.slowBody({aitest::chatDelta("first"), aitest::chatDelta("second")}, 400ms, "text/event-stream")});
    ai::AIEventStream stream = client().stream(aitest::question(), connection, accountKey);
    QString firstText;
    // Events without text, such as Started, can come before the first delta, so the loop reads on
    // until text appears. A stream that fails or ends early stops the test instead of looping
    // forever.
    while (firstText.isEmpty()) {
        const auto next = test::await(stream.next());
        ASSERT_TRUE(next.ok());
        ASSERT_TRUE(next->has_value());
        if (const auto *delta = std::get_if<AIStreamEvent::TextDelta>(&(*next)->value))
            firstText = delta->text;
    }
    EXPECT_EQ(firstText, QStringLiteral("first"));
    stream.cancel();
    // After the cancel, collecting yields the cancelled error alone; the second delta must not
    // come through.
    const auto rest = QCoro::waitFor(stream.collect());
    ASSERT_TRUE(rest.error.has_value());
    EXPECT_EQ(*rest.error, AIError::cancelled());
    EXPECT_TRUE(rest.events.isEmpty());
}

TEST_F(AIClientStreamTest, CancellingDuringTheWaitBeforeARetrySendsNothingMore)
{
    provider.script({server.rateLimited("")});
    // The real wait, cancelled once it has begun: the first answer has come back by then, however
    // slow the machine is to get there, and the wait is seconds long.
    ai::AIEventStream *cancelled = nullptr;
    // The stream does not exist yet when this sleep is made, so the pointer is captured by
    // reference and set below, before the event loop runs and the wait can be reached.
    const AIClient::Sleep sleep = [this, &cancelled](double seconds, core::CancelToken cancel) {
        waits.append(seconds);
        // A zero timer fires on a later pass of the event loop, when standardSleep has already
        // started. Cancelling right here would test a token cancelled before the wait instead.
        QTimer::singleShot(0, [&cancelled] { cancelled->cancel(); });
        return AIClient::standardSleep()(seconds, std::move(cancel));
    };
    ai::AIEventStream stream = client(sleep).stream(aitest::question(), connection, accountKey);
    cancelled = &stream;
    const auto collected = QCoro::waitFor(stream.collect());
    ASSERT_TRUE(collected.error.has_value());
    EXPECT_EQ(*collected.error, AIError::cancelled());
    // Only the first wait was asked for; the cancel prevents both the second request and the 6
    // second step.
    EXPECT_EQ(waits, QList<double> {2.0});
    EXPECT_EQ(provider.count(), 1u);
}

TEST_F(AIClientStreamTest, AConnectionLostMidAnswerEndsAsMayHaveBeenSentAfterTheTextSoFar)
{
    const std::string sent = aitest::chatDelta("partial");
    // The text goes out, and only a moment later the connection closes mid-body.
    provider.script({[this, sent](const httplib::Request &, httplib::Response &response) {
        // The declared length of 100000 bytes is far more than is ever written, so closing the
        // connection leaves the body visibly incomplete.
        response.set_content_provider(
            100000, "text/event-stream", [this, sent](size_t offset, size_t, httplib::DataSink &sink) {
                // httplib calls this again with a larger offset while bytes are still due: the
                // call at offset 0 writes the text, the next one pauses and returns false, which
                // aborts the response.
                if (offset == 0)
                    return sink.write(sent.data(), sent.size());
                // The pause gives the text time to reach the client as a separate read before the
                // connection is lost.
                server.pause(300ms);
                return false;
            });
    }});
    const auto collected = run();
    EXPECT_EQ(text(collected.events), QStringLiteral("partial"));
    ASSERT_TRUE(collected.error.has_value());
    EXPECT_EQ(collected.error->errorCase(), AIError::Case::network);
    // The request had certainly arrived, so the loss must not be reported as never sent, and no
    // second request may follow.
    EXPECT_FALSE(collected.error->neverSent());
    EXPECT_EQ(provider.count(), 1u);
}

TEST_F(AIClientStreamTest, ARateLimitInsideAStreamIsNotRetried)
{
    // The HTTP status is a success and the refusal arrives as data after some text. From then on a
    // rate limit is reported as a network error that may have been sent, since a retry would
    // repeat the part already shown.
    provider.script({aitest::eventStream(
        aitest::chatDelta("so far") + "data: {\"error\":{\"message\":\"Rate limit reached for requests\"}}\n\n")});
    const auto collected = run();
    EXPECT_EQ(text(collected.events), QStringLiteral("so far"));
    ASSERT_TRUE(collected.error.has_value());
    EXPECT_EQ(collected.error->errorCase(), AIError::Case::network);
    EXPECT_FALSE(collected.error->neverSent());
    EXPECT_EQ(provider.count(), 1u);
    EXPECT_TRUE(waits.isEmpty());
}

TEST_F(AIClientStreamTest, AKeyOfBlanksIsMissingButNoAuthStyleNeedsNoKey)
{
    provider.script({aitest::eventStream(aitest::chatStream({"OK"}))});
    // A usable key is in the vault, but the blank override takes precedence and counts as no key.
    // The call ends before a request is made, hence the count of 0.
    const auto blank = run(aitest::question(), QStringLiteral("  \n "));
    ASSERT_TRUE(blank.error.has_value());
    EXPECT_EQ(*blank.error, AIError::missingCredential());
    EXPECT_EQ(provider.count(), 0u);

    (void)vault.setSecret(std::nullopt, connection.id, accountKey);
    // The vault entry is gone by now, so this run passes only if the client does not ask for a key
    // at all.
    connection.authStyle = ai::AIAuthStyle::none;
    const auto open = run();
    EXPECT_FALSE(open.error.has_value());
    ASSERT_EQ(provider.count(), 1u);
    // httplib returns an empty string for a header that is absent, so this checks that no
    // Authorization value was sent.
    EXPECT_EQ(provider.received()[0].authorization, "");
}

TEST_F(AIClientStreamTest, ReadsAJSONAnswerToAStreamingRequestAsAWholeBody)
{
    // The answer's content type decides how a streaming request is read, and the charset after the
    // semicolon must not get in the way of recognising JSON.
    provider.script({server.status(200,
        R"({"id":"r","model":"gpt-test","choices":[{"index":0,"message":{"role":"assistant","content":"Whole"},"finish_reason":"stop"}]})",
        {}, "application/json; charset=utf-8")});
    const auto collected = run();
    ASSERT_FALSE(collected.error.has_value()) << collected.error->kind().toStdString();
    EXPECT_EQ(text(collected.events), QStringLiteral("Whole"));
}

TEST_F(AIClientStreamTest, DeliversALastEventWithoutATrailingBlankLine)
{
    // An event normally ends at a blank line, and the last one here has none. Its text "two" is
    // still delivered, but neither a finish reason nor [DONE] was seen, so the call ends as cut
    // short.
    provider.script({aitest::eventStream(
        aitest::chatDelta("one") + "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"two\"}}]}")});
    const auto collected = run();
    EXPECT_EQ(text(collected.events), QStringLiteral("onetwo"));
    ASSERT_TRUE(collected.error.has_value());
    EXPECT_EQ(*collected.error, AIError::network(QStringLiteral("stream ended early"), false));
}

TEST_F(AIClientStreamTest, APlainTextBodyShowsUpToThreeLinesWithTheKeyMasked)
{
    const std::string key = storedKey.toStdString();
    // The body is labelled as an event stream but holds no event. The first line repeats the key,
    // as a provider's error text might, and the fourth line is one more than the error detail may
    // show.
    provider.script({aitest::eventStream("hello " + key + "\nsecond\nthird\nfourth\n")});
    const auto collected = run();
    ASSERT_TRUE(collected.error.has_value());
    EXPECT_EQ(collected.error->errorCase(), AIError::Case::malformedResponse);
    const QString detail = collected.error->detail().value_or(QString());
    EXPECT_FALSE(detail.contains(storedKey));
    EXPECT_TRUE(detail.contains(QStringLiteral("second\nthird")));
    EXPECT_FALSE(detail.contains(QStringLiteral("fourth")));
}

TEST_F(AIClientStreamTest, AcceptsExactlyTheAnswerCapAndRefusesOneByteMore)
{
    // 2000 deltas of 1000 letters make 2,000,000 bytes of answer text, exactly the cap. The JSON
    // around each delta is not counted.
    const std::string piece(1000, 'a');
    std::string exact;
    for (int i = 0; i < 2000; ++i)
        exact += aitest::chatDelta(piece);
    // One script serves both runs: the first request gets the exact answer, the second the same
    // answer with a single "b" added. [DONE] alone, without a finish reason, is enough to end the
    // stream normally.
    provider.script({aitest::eventStream(exact + "data: [DONE]\n\n"),
        aitest::eventStream(exact + aitest::chatDelta("b") + "data: [DONE]\n\n")});
    const auto accepted = run();
    ASSERT_FALSE(accepted.error.has_value()) << accepted.error->kind().toStdString();
    // size() counts UTF-16 units, which equals the number of bytes only because the text is plain
    // ASCII.
    EXPECT_EQ(text(accepted.events).size(), AIClient::maxAnswerTextBytes);

    const auto refused = run();
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(*refused.error, AIError::malformedResponse(QStringLiteral("Answer too long")));
    // Text up to the cap has already been delivered when the call fails; the delta that would
    // exceed it is held back.
    EXPECT_EQ(text(refused.events).size(), AIClient::maxAnswerTextBytes);
}

// A line that never ends is not gathered whole: past the decoder's bound the answer ends as
// malformed, after the text that came before it.
TEST_F(AIClientStreamTest, AnEndlessEventStreamLineEndsAsTooLargeAfterTheTextSoFar)
{
    // The string is never closed and no line break follows, so the decoder cannot complete an
    // event and has to stop at its own bound. The error text differs from the one for too much
    // answer text.
    const std::string endless
        = "data: {\"choices\":[{\"index\":0,\"delta\":{\"content\":\"" + std::string(20'000'000, 'x');
    provider.script({aitest::eventStream(aitest::chatDelta("Hi") + endless)});
    const auto collected = run();
    ASSERT_TRUE(collected.error.has_value());
    EXPECT_EQ(*collected.error, AIError::malformedResponse(QStringLiteral("Response too large")));
    EXPECT_EQ(text(collected.events), QStringLiteral("Hi"));
    EXPECT_EQ(provider.count(), 1u);
}

TEST(AIClientRetryRules, RetryOnlyWhatCertainlyFailedOrWasRefusedAsOverload)
{
    using Run = ai::AIClientRun;
    // The second argument is the number of retries already made and the third the limit. A
    // Retry-After of 5 replaces the first step of 2.0; without one, retry 1 gives 6.0 and retry 2
    // reaches the limit and gives nothing.
    EXPECT_EQ(Run::retryDelay(AIError::rateLimited(QStringLiteral("P"), 5), 0, 2), 5.0);
    EXPECT_EQ(Run::retryDelay(AIError::rateLimited(QStringLiteral("P"), std::nullopt), 1, 2), 6.0);
    EXPECT_EQ(Run::retryDelay(AIError::rateLimited(QStringLiteral("P"), std::nullopt), 2, 2), std::nullopt);
    // The flag, not the status alone, marks a documented refusal: 503 with true is retried, 500
    // with false is not.
    EXPECT_EQ(Run::retryDelay(AIError::providerUnavailable(QStringLiteral("P"), 503, true), 0, 2), 2.0);
    EXPECT_EQ(Run::retryDelay(AIError::providerUnavailable(QStringLiteral("P"), 500, false), 0, 2), std::nullopt);
    // A network error is retried only when nothing was sent. A timeout gives no delay even on the
    // first attempt.
    EXPECT_EQ(Run::retryDelay(AIError::network(std::nullopt, true), 1, 2), 6.0);
    EXPECT_EQ(Run::retryDelay(AIError::network(std::nullopt, false), 0, 2), std::nullopt);
    EXPECT_EQ(Run::retryDelay(AIError::timeout(), 0, 2), std::nullopt);

    // Once an answer has begun, errors that could be retried become network errors marked as
    // possibly sent, which retryDelay then declines. The message is kept where there is one, and
    // an error such as contextTooLong passes unchanged.
    EXPECT_EQ(Run::afterAnswerBegan(AIError::rateLimited(QStringLiteral("P"), 3, QStringLiteral("slow"))),
        AIError::network(QStringLiteral("slow"), false));
    EXPECT_EQ(Run::afterAnswerBegan(AIError::providerUnavailable(QStringLiteral("P"), 529, true)),
        AIError::network(std::nullopt, false));
    EXPECT_EQ(Run::afterAnswerBegan(AIError::network(QStringLiteral("x"), true)),
        AIError::network(QStringLiteral("x"), false));
    EXPECT_EQ(Run::afterAnswerBegan(AIError::contextTooLong()), AIError::contextTooLong());
}

TEST_F(AIClientStreamTest, ANonStreamingRequestReadsAnEventStreamAnswerAsAWholeBody)
{
    auto request = aitest::question();
    request.parameters.streaming = false;
    // Unlike a streaming request, this one does not follow the answer's content type: the whole
    // event stream is parsed as one JSON document, which fails before any text is delivered.
    provider.script({aitest::eventStream(aitest::chatStream({"never", "streamed"}))});
    const auto collected = run(request);
    ASSERT_TRUE(collected.error.has_value());
    EXPECT_EQ(collected.error->errorCase(), AIError::Case::malformedResponse);
    EXPECT_TRUE(collected.events.isEmpty());
}

TEST_F(AIClientStreamTest, AWholeBodyOverEightMillionBytesIsRefused)
{
    auto request = aitest::question();
    request.parameters.streaming = false;
    // Chunked framing announces no total length, so the client can find the one byte too many only
    // by counting while it reads.
    provider.script({server.hugeBody(AIClient::maxJSONBodyBytes + 1, test::HttpsTestServer::Framing::Chunked)});
    const auto collected = run(request);
    ASSERT_TRUE(collected.error.has_value());
    EXPECT_EQ(*collected.error, AIError::malformedResponse(QStringLiteral("Response too large")));
    EXPECT_EQ(provider.count(), 1u);
}

TEST_F(AIClientStreamTest, TheAdaptedRequestIsStillRetriedWithinTheSameLimit)
{
    // The calls run as follows: refusal, wait 2; rejected temperature, adapted request at once;
    // refusal, wait 6; refusal, end. The adaptation adds a fourth request but does not start the
    // count of retries afresh.
    provider.script({server.rateLimited(""), aitest::rejectedParameter("temperature"), server.rateLimited(""),
        server.rateLimited("")});
    const auto collected = run();
    ASSERT_TRUE(collected.error.has_value());
    EXPECT_EQ(collected.error->errorCase(), AIError::Case::rateLimited);
    EXPECT_EQ(provider.count(), 4u);
    EXPECT_EQ(waits, (QList<double> {2.0, 6.0}));
    ASSERT_EQ(collected.events.size(), 1);
    EXPECT_TRUE(std::holds_alternative<AIStreamEvent::Adaptation>(collected.events.first().value));
}

namespace {

struct ProtocolCase
{
    ai::AIWireProtocol protocol;
    ai::AIAuthStyle authStyle;
    const char *fixture;
    const char *path; // where the adapter sends the answer request
    const char *credentialHeader;
};

// A file that cannot be opened gives an empty array, which the caller must check. The directory
// macro has to be a string literal, because it is joined to the slash at compile time.
QByteArray fixtureBytes(const char *name)
{
    QFile file(QStringLiteral(VARNEL_AI_FIXTURES "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Every wire protocol goes through the same pipeline: the adapter of the connection's protocol
// builds the request and its decoder reads the provider's documented stream to the end.
TEST_F(AIClientStreamTest, EveryWireProtocolStreamsItsDocumentedAnswerThroughThePipeline)
{
    const ProtocolCase cases[] = {
        {ai::AIWireProtocol::openAIChat, ai::AIAuthStyle::bearer, "chat-completions-stream.txt", "/v1/chat/completions",
            "Authorization"},
        {ai::AIWireProtocol::openAIResponses, ai::AIAuthStyle::bearer, "responses-stream.txt", "/v1/responses",
            "Authorization"},
        {ai::AIWireProtocol::anthropicMessages, ai::AIAuthStyle::xAPIKey, "anthropic-messages-stream.txt",
            "/v1/messages", "x-api-key"},
        {ai::AIWireProtocol::gemini, ai::AIAuthStyle::xGoogAPIKey, "gemini-interactions-stream.txt", "/v1/interactions",
            "x-goog-api-key"},
    };
    for (const ProtocolCase &protocolCase : cases) {
        SCOPED_TRACE(protocolCase.fixture);
        const QByteArray body = fixtureBytes(protocolCase.fixture);
        ASSERT_FALSE(body.isEmpty());
        // The route's handler writes here by reference and stays registered after this iteration.
        // The separate prefix for each protocol keeps later requests from reaching it.
        std::string credential;
        // A route of its own for each protocol (the fixture's provider holds the chat route).
        const std::string prefix = "/" + std::to_string(int(protocolCase.protocol));
        // The route exists only at the expected path, so an adapter that sent its request
        // elsewhere would not get the recorded answer.
        server.server().Post(test::HttpsTestServer::literal(prefix + protocolCase.path),
            [&credential, &protocolCase, body](const httplib::Request &request, httplib::Response &response) {
                credential = request.get_header_value(protocolCase.credentialHeader);
                response.set_content(body.toStdString(), "text/event-stream");
            });
        connection.wireProtocol = protocolCase.protocol;
        connection.authStyle = protocolCase.authStyle;
        // The Anthropic adapter adds "/v1/messages" itself, while the others add only what follows
        // the version. A base URL ending in "/v1" would lead it to "/v1/v1/messages".
        const bool withVersion = protocolCase.protocol != ai::AIWireProtocol::anthropicMessages;
        connection.baseURL
            = server.url(QString::fromStdString(prefix) + (withVersion ? QStringLiteral("/v1") : QString()));
        const auto collected = run();
        ASSERT_FALSE(collected.error.has_value()) << collected.error->kind().toStdString() << " "
                                                  << " " << collected.error->detail().value_or(QString()).toStdString();
        EXPECT_FALSE(text(collected.events).isEmpty());
        ASSERT_FALSE(collected.events.isEmpty());
        // A recorded stream may report its token usage after the finish, so either event is
        // accepted as the last.
        EXPECT_TRUE(std::holds_alternative<AIStreamEvent::Finished>(collected.events.last().value)
            || std::holds_alternative<AIStreamEvent::Usage>(collected.events.last().value));
        const bool bearer = protocolCase.authStyle == ai::AIAuthStyle::bearer;
        // Only the bearer style puts a word before the key; the other two headers carry the bare
        // key.
        EXPECT_EQ(credential, (bearer ? "Bearer " : "") + storedKey.toStdString());
    }
}
