// Sending a question through the real store: the refusals in their order, consent before and
// after the sources are gathered, the two new messages in memory and in the file, the request the
// provider receives, and a conversation that changes while the sources are gathered.

#include "SendingTestSupport.h"
#include "ai/grounding/TokenEstimate.h"
#include "core/Graphemes.h"

using namespace sendingtest;
using ai::grounding::SourceAttachment;

namespace {

// Expected for a second submit and for a retry alike while a submission is suspended. The tests
// compare whole outcomes, so a change to the store's wording has to be made here too.
const QString busyText = QStringLiteral("Wait for the current answer, or stop it first.");
// Expected when the conversation a question was meant for is no longer the open one by the time
// its sources are ready.
const QString overtakenText
    = QStringLiteral("The conversation was closed before the question could be sent. Nothing was sent.");

// Four pages of which page 2 alone speaks of quicksort. Tests that attach page 2 can therefore
// tell from the marker p2 that the right page was taken.
test::TestPdf::Deck sortingDeck()
{
    return extraction_test::linesDeck(4, [](int page) {
        return context_test::goodLines(page == 2 ? QStringLiteral("quicksort pivot") : QStringLiteral("merge"));
    });
}

// Adds a study deck to the sending fixture. No deck is open until a test asks for one, because
// some tests need a store without a study behind it.
class Submit : public SendingTest
{
protected:
    void openDeck() { deck = context_test::openStudyDeck(sortingDeck()); }
    // Null until a deck is open. The pointer is borrowed from the deck, so it must not be used
    // after the deck has been replaced.
    study::AIStudyContext *context() const { return deck ? deck->context.get() : nullptr; }

    // A connection whose model sees images, saved with `agreed`.
    ai::AIConnection seeing(Agreed agreed)
    {
        // The override is filed under the connection's default model, so it has no bearing on a
        // request that names another model. Callers must use the returned connection, which is the
        // one the store knows.
        ai::AIConnection connection = chatConnection();
        ai::AIModelCapabilityOverride images;
        images.imageInput = ai::Tri::yes;
        connection.capabilityOverrides.insert(connection.defaultModel, images);
        return saved(connection, agreed);
    }

    // Owns the context handed to submit, so it has to stay in place until a suspended submission
    // has finished.
    std::unique_ptr<context_test::StudyDeck> deck;
};

TEST_F(Submit, RefusalsComeInTheirOrderAndSendNothing)
{
    openDeck();
    const ai::AIConnection agreed = saved(chatConnection());
    const ai::AIConnection unagreed = saved(chatConnection(QStringLiteral("New")), Agreed::Nothing);
    ai::AIConnection nameless = chatConnection(QStringLiteral("Nameless"));
    // Both places a model name could come from are useless here: the default is empty and the
    // everyday model is only white space. A check for an empty string alone would take the second
    // for a name.
    nameless.defaultModel.clear();
    nameless.everydayModel = QStringLiteral("  \n");
    nameless = saved(nameless);

    struct Case
    {
        const char *what;
        QUuid connection;
        bool withContext;
        AISubmitOutcome expected;
        // True only where the refusal comes after a conversation has been started, which is how
        // the table pins down the order of the checks.
        bool opensConversation;
    };
    // Each row gets past the check that stops the row before it. A random id fails at the
    // connection, the unagreed one at consent, the agreed one without a study at the conversation,
    // and the nameless one only at the model, by which time a conversation is open.
    const QList<Case> cases {
        {"unknown connection", QUuid::createUuid(), true,
            AISubmitOutcome::rejected(u"Choose an AI connection first."_qs), false},
        {"consent before a conversation is started", unagreed.id, true,
            AISubmitOutcome::needsConsent(AIConsentNeed::destination(unagreed.id)), false},
        {"no conversation and no study", agreed.id, false, AISubmitOutcome::rejected(u"No conversation is open."_qs),
            false},
        {"blank tier model, empty default", nameless.id, true,
            AISubmitOutcome::rejected(u"This connection has no model ID. Add one in AI Connections."_qs), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Setting the same directory again closes the open conversation. Without this a row could
        // find a conversation left by an earlier one, and the refusal for having none would not be
        // reached.
        store().setDirectory(store().directory());
        // The submission is built for the agreed connection and then pointed at the row's own, so
        // the id is the one thing that varies.
        AISubmission submission = question(agreed);
        submission.connectionID = c.connection;
        EXPECT_EQ(submit(submission, c.withContext ? context() : nullptr), c.expected);
        ASSERT_EQ(store().currentConversation().has_value(), c.opensConversation);
        if (c.opensConversation) {
            // Started for the study, left open, unsaved and empty.
            EXPECT_TRUE(store().currentConversation()->messages.isEmpty());
            EXPECT_EQ(store().currentConversation()->scope.lernitID, 120);
            EXPECT_FALSE(savedFile(store().currentConversation()->id));
        }
        EXPECT_FALSE(store().isBusy());
    }
    // One check after the loop covers the four rows, since the count is not reset between them.
    EXPECT_EQ(chat.count(), 0u);
}

TEST_F(Submit, AQuestionGoesOutWithItsPageAndIsSavedWithItsAnswer)
{
    openDeck();
    const ai::AIConnection work = saved(chatConnection());
    // Spaces in front and a line break behind, which must be gone from the stored text, the prompt
    // text, the title and the request.
    AISubmission submission = question(work, QStringLiteral("  How does quicksort pick its pivot?\n"));
    submission.attachments = {SourceAttachment::currentPage(2)};
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const AISubmitOutcome outcome = submit(submission, context());
    ASSERT_EQ(outcome.kind(), AISubmitOutcome::Case::sent) << outcome.debugText().toStdString();

    // The answer is looked at right after submit returns, while it is still empty and in the state
    // Sending. Reading the request comes last in this test, because the answer may be finished by
    // then.
    const AIConversation &open = *store().currentConversation();
    ASSERT_EQ(open.messages.size(), 2);
    const AIMessage &asked = open.messages[0];
    const AIMessage &answer = open.messages[1];
    // The outcome names the answer, not the question, so a caller can follow the message that is
    // going to change.
    EXPECT_EQ(answer.id, outcome.messageID());
    ASSERT_TRUE(asked.sourcePackID);
    // The lookup returns a copy, and binding it to a const reference keeps that copy alive to the
    // end of the test.
    const ai::grounding::SourcePack &pack = open.sourcePacks.value(*asked.sourcePackID);
    EXPECT_EQ(context_test::markersOf(pack.chunks), QStringList {u"p2"_qs});

    EXPECT_EQ(asked.role, ai::AIRole::user);
    EXPECT_EQ(asked.text, u"How does quicksort pick its pivot?"_qs);
    EXPECT_EQ(asked.promptText, u"How does quicksort pick its pivot?"_qs);
    EXPECT_EQ(asked.state, AIMessageState::Complete);
    EXPECT_EQ(asked.kind, MessageKind::chat());
    EXPECT_EQ(asked.attachmentLabels, QStringList {pack.scopeDescription});
    EXPECT_EQ(asked.task, u"chat"_qs);
    // Where a message was sent is recorded on the answer alone. The condition is false only if all
    // four fields are empty, so one field filled by mistake fails the line.
    EXPECT_FALSE(asked.connectionID || asked.connectionName || asked.endpointHost || asked.requestedModel);
    EXPECT_FALSE(asked.promptVersion);

    EXPECT_EQ(answer.role, ai::AIRole::assistant);
    EXPECT_TRUE(answer.text.isEmpty());
    EXPECT_EQ(answer.state, AIMessageState::Sending);
    EXPECT_EQ(answer.sourcePackID, asked.sourcePackID);
    EXPECT_EQ(answer.connectionID, work.id);
    EXPECT_EQ(answer.connectionName, u"Work"_qs);
    EXPECT_EQ(answer.endpointHost, u"127.0.0.1"_qs);
    EXPECT_EQ(answer.requestedModel, u"m-default"_qs);
    // Sources went along, but the answer has no text yet and so cites nothing. Without attachments
    // the badge is GeneralKnowledge, as the quick actions show.
    EXPECT_EQ(answer.grounding, ai::grounding::GroundingBadge::AttachedNoCitations);
    EXPECT_EQ(answer.adaptationNotes, pack.notices);
    EXPECT_EQ(answer.promptVersion, 1);
    EXPECT_TRUE(answer.attachmentLabels.isEmpty());
    EXPECT_FALSE(answer.promptText);
    // Not strictly later: both messages may be made within the same millisecond.
    EXPECT_GE(answer.createdAt, asked.createdAt);

    // The study's conversation, named after its first question, saved once with both messages.
    EXPECT_EQ(open.scope, ai::grounding::scope(*context()));
    EXPECT_EQ(open.title, u"How does quicksort pick its pivot?"_qs);
    // A second of slack, so that a time stored without its milliseconds does not fail the test.
    EXPECT_GE(open.updatedAt, before.addMSecs(-1000));
    // The file already holds both messages while the answer is still in the state Sending, so
    // saving does not wait for the provider and the question is on disk before any answer arrives.
    const std::optional<AIConversation> file = savedFile(open.id);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->messages.size(), 2);
    EXPECT_EQ(file->messages[1].state, AIMessageState::Sending);
    EXPECT_EQ(file->title, open.title);
    // The pack is saved with the conversation under its own id, which is what the sourcePackID of
    // both messages refers to.
    EXPECT_EQ(file->sourcePacks.keys(), QList<QUuid> {pack.id});
    ASSERT_FALSE(store().index().isEmpty());
    EXPECT_EQ(store().index().first().id, open.id);

    const QJsonObject body = lastBody(chat);
    EXPECT_EQ(body.value(u"model"_qs).toString(), u"m-default"_qs);
    const QStringList texts = chatTexts(body);
    ASSERT_EQ(texts.size(), 2);
    // The first argument is true because a page is attached; no reply language was set, hence the
    // empty second one.
    EXPECT_EQ(texts[0], AITask::systemPrompt(true, std::nullopt));
    // Source and question travel in one user message: the source block comes first, its closing
    // marks end it, and a blank line parts it from the trimmed question.
    EXPECT_TRUE(texts[1].startsWith(u"SOURCE [p2] \u2014 "_qs)) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].endsWith(u">>>\n\nHow does quicksort pick its pivot?"_qs)) << texts[1].toStdString();
    // A chat answer is prose, so the request must not ask for a structured format.
    EXPECT_FALSE(body.contains(u"response_format"_qs));
}

TEST_F(Submit, TheFirstQuestionNamesAConversationStillUnderItsStartingTitle)
{
    const ai::AIConnection work = saved(chatConnection());
    // Over 60 characters, one of them a letter with a combining accent (two UTF-16 units).
    const QString longQuestion = u"Why does e\u0301 merge sort need extra memory? Explain it, please.."_qs;
    // Guards the premise: the text has 61 characters in 62 UTF-16 units, so the cut takes off
    // exactly one. Cut at 60 characters, the title ends in "please."; cut at 60 units it would end
    // in "please" and lose both dots.
    ASSERT_GT(core::graphemeCount(longQuestion), 60);

    struct Case
    {
        const char *what;
        QString title;
        std::optional<QString> lernitTitle;
        bool answeredBefore;
        QString expected;
    };
    const QString named = core::graphemePrefix(longQuestion, 60);
    // The rows spell out one rule: the first question replaces a title that is empty or equal to
    // the Lernit title. Any other title stays, also "Ask AI" when there is no Lernit title to
    // compare with, and a later question changes nothing.
    const QList<Case> cases {
        {"Lernit title", u"Sorting"_qs, u"Sorting"_qs, false, named},
        {"empty title", QString(), u"Sorting"_qs, false, named},
        {"empty title, no Lernit", QString(), std::nullopt, false, named},
        {"Ask AI without a Lernit title", u"Ask AI"_qs, std::nullopt, false, u"Ask AI"_qs},
        {"renamed by the learner", u"Exam prep"_qs, u"Sorting"_qs, false, u"Exam prep"_qs},
        {"second question", u"Sorting"_qs, u"Sorting"_qs, true, u"Sorting"_qs},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new number for each row gives each its own conversation, so no row finds the title or
        // the messages of another.
        AIConversation conversation = conversationtest::conversation(++n);
        conversation.title = c.title;
        conversation.scope.lernitTitle = c.lernitTitle;
        // A finished pair of question and answer is what makes the next question the second one.
        // The title still equals the Lernit title here, so only the messages can keep it from
        // being replaced.
        if (c.answeredBefore) {
            AIMessage answer = conversationtest::bareMessage(2, ai::AIRole::assistant);
            answer.connectionID = work.id;
            conversation.messages = {conversationtest::bareMessage(1), answer};
        }
        open(conversation);
        ASSERT_EQ(submit(question(work, longQuestion)).kind(), AISubmitOutcome::Case::sent);
        EXPECT_EQ(store().currentConversation()->title, c.expected);
        // The store takes one question at a time. Without waiting for the answer, the next row
        // would be refused as busy.
        settle();
    }
}

TEST_F(Submit, QuickActionsShowTheirWordingAndAnswerAsSummaries)
{
    openDeck();
    const ai::AIConnection work = saved(chatConnection());
    struct Case
    {
        const char *what;
        AITask task;
        QString typed;
        std::optional<QString> shown;
        QString expectedText;
        MessageKind expectedKind;
    };
    // What the learner sees is chosen in steps: the display text if there is one, else the typed
    // text, else the wording of the task. In the second row the typed text is two spaces and the
    // display text wins; in the first there is neither.
    const QList<Case> cases {
        {"slide summary, no wording", AITask::summariseSlide(), QString(), std::nullopt,
            AITask::summariseSlide().userPrompt(u"the question"_qs), MessageKind::summary()},
        {"slide summary with wording", AITask::summariseSlide(), u"  "_qs, u"Summarise this slide"_qs,
            u"Summarise this slide"_qs, MessageKind::summary()},
        {"practice", AITask::practice(3, u"mcq"_qs), u"Test me"_qs, std::nullopt, u"Test me"_qs,
            MessageKind::practiceSet()},
        {"flashcards", AITask::flashcards(5), u"Cards"_qs, std::nullopt, u"Cards"_qs, MessageKind::flashcards()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new conversation for each row, so that messages 0 and 1 are the pair just sent.
        store().newConversation(ai::grounding::scope(*context()));
        AISubmission submission = question(work, c.typed);
        submission.task = c.task;
        submission.displayText = c.shown;
        ASSERT_EQ(submit(submission, context()).kind(), AISubmitOutcome::Case::sent);
        EXPECT_EQ(message(0).text, c.expectedText);
        EXPECT_EQ(message(1).kind, c.expectedKind);
        EXPECT_EQ(message(1).task, c.task.identifier());
        // A study is open but nothing was attached, and it is the attachments that count: the
        // answer is marked as general knowledge.
        EXPECT_EQ(message(1).grounding, ai::grounding::GroundingBadge::GeneralKnowledge);
        settle();
    }
}

TEST_F(Submit, ImageAndNoteConsentAreAskedOnceTheSourcesAreKnown)
{
    openDeck();
    struct Case
    {
        const char *what;
        Agreed agreed;
        QList<SourceAttachment> attachments;
        std::optional<AIConsentNeed::Case> expected;
    };
    // Each row agrees to more than the one before. The first two lack just the consent their
    // attachment needs, and the third attaches both kinds with everything agreed.
    const QList<Case> cases {
        {"page image without image consent", Agreed::Destination, {SourceAttachment::pageImage(2)},
            AIConsentNeed::Case::images},
        {"note without note consent", Agreed::DestinationAndImages, {SourceAttachment::note()},
            AIConsentNeed::Case::note},
        {"both agreed", Agreed::Everything, {SourceAttachment::pageImage(2), SourceAttachment::note()}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Closes the conversation of the previous row, so submit has to start one itself and the
        // checks below see what a refusal leaves behind.
        store().setDirectory(store().directory());
        const ai::AIConnection connection = seeing(c.agreed);
        AISubmission submission = question(connection);
        submission.attachments = c.attachments;
        // The note's text is passed in all three rows, yet the first must ask for images and not
        // for the note: consent depends on what is attached, not on what is at hand.
        const AISubmitOutcome outcome = submit(submission, context(), u"Pivot: the middle element."_qs);
        ASSERT_TRUE(store().currentConversation());
        if (c.expected) {
            ASSERT_EQ(outcome.kind(), AISubmitOutcome::Case::needsConsent);
            EXPECT_EQ(outcome.consentNeed()->kind(), *c.expected);
            EXPECT_EQ(outcome.consentNeed()->connectionID(), connection.id);
            // The conversation started for the question stays open, with nothing in it or on disk.
            EXPECT_TRUE(store().currentConversation()->messages.isEmpty());
            EXPECT_FALSE(savedFile(store().currentConversation()->id));
        } else {
            ASSERT_EQ(outcome.kind(), AISubmitOutcome::Case::sent);
            const QJsonObject body = lastBody(chat);
            // Shows that the page went out as a picture; the note travels as text within the last
            // message.
            EXPECT_EQ(lastMessageParts(body, u"image_url"_qs), 1);
            EXPECT_TRUE(chatTexts(body).last().contains(u"Pivot: the middle element."_qs));
        }
        EXPECT_FALSE(store().isBusy());
    }
    // Only the row with every consent reached the provider. The two refusals sent nothing, not
    // even the part already agreed to.
    EXPECT_EQ(chat.count(), 1u);
}

// A question of a megabyte goes out whole, is kept whole and reads back from its file; the title
// takes its first 60 characters.
TEST_F(Submit, AMegabyteQuestionIsSentAndKeptWhole)
{
    const ai::AIConnection work = saved(chatConnection());
    open(conversationtest::conversation(1));
    // The sentence has 45 characters with its final space, and 1048576 / 45 gives 23301 copies:
    // 1048545 characters, one fewer once the end is trimmed.
    const QString asked = u"Why does the choice of pivot matter so much? "_qs.repeated(1024 * 1024 / 45);
    ASSERT_EQ(submit(question(work, asked)).kind(), AISubmitOutcome::Case::sent);
    const QString trimmed = asked.trimmed();
    EXPECT_EQ(chatTexts(lastBody(chat)).last(), trimmed);
    EXPECT_EQ(message(0).text, trimmed);
    // The first sentence and its space take 45 characters, so the title runs 15 into the second
    // and ends in "Why does the ch". This relies on the helper's conversation starting under a
    // title the store may replace.
    EXPECT_EQ(store().currentConversation()->title, core::graphemePrefix(trimmed, 60));
    const std::optional<AIConversation> file = savedFile(store().currentConversation()->id);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->messages.at(0).text, trimmed);
    // The answer is complete in the file by now, so the large question also survived the save that
    // followed the answer.
    EXPECT_EQ(file->messages.at(1).text, u"Quicksort picks a pivot."_qs);
}

TEST_F(Submit, TheLatestPackCountsAsSourcesForAQuestionWithoutAttachments)
{
    const ai::AIConnection work = saved(chatConnection());
    AIConversation conversation = conversationtest::conversation(1);
    AIMessage asked = conversationtest::bareMessage(10);
    // The message refers to its pack by id, and the pack itself lies in the conversation under the
    // same id. Both halves are set up here, because the new question brings no sources of its own.
    asked.sourcePackID = conversationtest::uuid(1);
    AIMessage answer = conversationtest::bareMessage(11, ai::AIRole::assistant);
    answer.connectionID = work.id;
    conversation.sourcePacks.insert(conversationtest::uuid(1), conversationtest::pack(1));
    // Message 12 has no answer after it. That makes it the one to be left out when the history is
    // built.
    conversation.messages = {asked, answer, conversationtest::bareMessage(12)};
    open(conversation);

    AISubmission submission = question(work);
    // White space around the language must not reach the prompt, which is compared below with the
    // one for plain "German".
    submission.replyLanguage = u" German\n"_qs;
    ASSERT_EQ(submit(submission).kind(), AISubmitOutcome::Case::sent);
    const QJsonObject body = lastBody(chat);
    const QStringList texts = chatTexts(body);
    EXPECT_EQ(texts.first(), AITask::systemPrompt(true, u"German"_qs));
    // The unanswered question drops out of the history; the earlier pair goes as text.
    EXPECT_EQ(chatRoles(body), (QStringList {u"system"_qs, u"user"_qs, u"assistant"_qs, u"user"_qs}));
    EXPECT_EQ(texts[1], u"message 10"_qs);
    EXPECT_EQ(texts.last(), u"How are pivots chosen?"_qs);
}

// The same page is sent for three tasks through a provider that can cite documents, and only the
// chat may use that form. Practice sets and flashcards get the page as a plain source block.
TEST_F(Submit, SourcesGoAsDocumentsOnlyWhereTheProviderCitesThemAndTheTaskIsProse)
{
    openDeck();
    const ai::AIConnection claude = saved(anthropicConnection());
    struct Case
    {
        const char *what;
        AITask task;
        // Also picks the expected token limit below, as the prose task here is the one with the
        // smaller limit.
        bool documents;
    };
    const QList<Case> cases {
        {"chat", AITask::chat(), true},
        {"practice", AITask::practice(2, u"short"_qs), false},
        {"flashcards", AITask::flashcards(4), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        store().newConversation(ai::grounding::scope(*context()));
        AISubmission submission = question(claude);
        submission.task = c.task;
        submission.attachments = {SourceAttachment::currentPage(2)};
        ASSERT_EQ(submit(submission, context()).kind(), AISubmitOutcome::Case::sent);
        const QJsonObject body = lastBody(anthropic);
        // The content of the last message is a list of parts, so the form of the source is read
        // from the parts and not from one string.
        const QJsonArray content
            = body.value(u"messages"_qs).toArray().last().toObject().value(u"content"_qs).toArray();
        // Counting both forms catches a page that is sent twice, once as a document and once as
        // text, as well as one that is missing.
        int documents = 0;
        int sourceBlocks = 0;
        for (const QJsonValue &part : content) {
            const QJsonObject object = part.toObject();
            documents += object.value(u"type"_qs).toString() == u"document" ? 1 : 0;
            sourceBlocks += object.value(u"text"_qs).toString().startsWith(u"SOURCE [p2]"_qs) ? 1 : 0;
        }
        EXPECT_EQ(documents, c.documents ? 1 : 0);
        EXPECT_EQ(sourceBlocks, c.documents ? 0 : 1);
        // Long structured answers get room to finish.
        EXPECT_EQ(body.value(u"max_tokens"_qs).toInt(), c.documents ? 1024 : 4096);
    }
}

TEST_F(Submit, TheQuestionIsChargedUntrimmedAgainstTheSourceBudget)
{
    // 45 short pages, about 2000 tokens with their overhead: the whole deck fits a budget of some
    // thousands of tokens, not the floor of 1000.
    deck = context_test::openStudyDeck(extraction_test::linesDeck(45, [](int page) {
        return QStringList {QStringLiteral("Slide %1 covers quicksort pivots").arg(page),
            QStringLiteral("with worked example number %1 of the lecture").arg(page * 7)};
    }));
    ai::AIConnection connection = chatConnection();
    ai::AIModelCapabilityOverride window;
    // Small enough for the length of the question to matter. The 60,000 spaces of the second row
    // count as 15,000 tokens, at four characters each, which leaves at most 1000 of the 16,000.
    window.contextWindowTokens = 16000;
    connection.capabilityOverrides.insert(connection.defaultModel, window);
    const ai::AIConnection work = saved(connection);
    struct Case
    {
        const char *what;
        QString question;
        bool wholeDeck;
    };
    const QList<Case> cases {
        {"plain question", u"How are pivots chosen?"_qs, true},
        // 15,000 tokens of spaces leave the sources only the floor.
        {"question padded with spaces", u"How are pivots chosen?"_qs + QString(60'000, u' '), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        store().newConversation(ai::grounding::scope(*context()));
        AISubmission submission = question(work, c.question);
        submission.attachments = {SourceAttachment::wholeDeck()};
        ASSERT_EQ(submit(submission, context()).kind(), AISubmitOutcome::Case::sent);
        const ai::grounding::SourcePack &pack
            = store().currentConversation()->sourcePacks.value(*message(0).sourcePackID);
        // Compares two truth values. The padded row only has to lose some pages; how many is left
        // open and printed on failure.
        EXPECT_EQ(pack.chunks.size() == 45, c.wholeDeck) << pack.chunks.size();
        // Trimming affects what is stored, not what is charged: both rows keep the same text
        // although one had far less room for sources.
        EXPECT_EQ(message(0).text, u"How are pivots chosen?"_qs);
        settle();
    }
}

// The sources of a question are gathered while the learner can still act: a page image renders on
// the thread pool, so the submission is suspended when these happen.
TEST_F(Submit, WhatHappensWhileTheSourcesAreGatheredDecidesWhatIsSent)
{
    openDeck();
    const ai::AIConnection work = seeing(Agreed::Everything);
    struct Case
    {
        const char *what;
        // Runs between the start of the submission and its end, on the same store, as an action by
        // the learner would.
        std::function<void(AIConversationStore &)> meanwhile;
        bool sent;
    };
    // What decides is whether the same conversation is still open. A message added to it does no
    // harm; starting another, deleting it or setting the directory again ends the submission, even
    // if the directory is the same one.
    const QList<Case> cases {
        {"a summary lands in the conversation",
            [](AIConversationStore &store) {
                AIMessage summary = conversationtest::bareMessage(50, ai::AIRole::assistant);
                summary.kind = MessageKind::summary(conversationtest::uuid(51));
                store.appendMessage(summary);
            },
            true},
        {"another conversation is started",
            [](AIConversationStore &store) { store.newConversation(ai::ConversationScope {}); }, false},
        {"the conversation is deleted",
            [](AIConversationStore &store) { store.deleteConversation(store.currentConversation()->id); }, false},
        {"the account is switched", [](AIConversationStore &store) { store.setDirectory(store.directory()); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The count runs on through the rows, so each is measured against its own starting value.
        const size_t requests = chat.count();
        AIConversation conversation = conversationtest::conversation(1);
        conversation.messages = {conversationtest::bareMessage(1)};
        open(conversation);
        AISubmission submission = question(work);
        submission.attachments = {SourceAttachment::pageImage(2)};
        // Calls the store directly and keeps the task, because the submission must still be
        // running when the next lines act. A QCoro task starts at once and runs up to its first
        // suspension, which is why the store is already busy on the next line.
        QCoro::Task<AISubmitOutcome> sending = store().submit(submission, context(), std::nullopt);
        ASSERT_TRUE(store().isBusy());
        // Whatever else is asked meanwhile waits its turn, before anything else is looked at.
        AISubmission unknown = question(work);
        // On its own this id would be refused with "Choose an AI connection first." Getting the
        // busy text instead proves that the busy check comes first.
        unknown.connectionID = QUuid::createUuid();
        EXPECT_EQ(submit(unknown), AISubmitOutcome::rejected(busyText));
        EXPECT_EQ(
            test::await(store().retryMessage(conversationtest::uuid(1), nullptr)), AISubmitOutcome::rejected(busyText));
        c.meanwhile(store());
        const AISubmitOutcome outcome = test::await(std::move(sending));
        settle();
        if (c.sent) {
            ASSERT_EQ(outcome.kind(), AISubmitOutcome::Case::sent);
            const AIConversation &now = *store().currentConversation();
            // The opening message, the summary that arrived meanwhile, the question and its
            // answer. The new pair goes behind the summary, so the sending has to work from the
            // conversation as it is now, not from a copy taken at the start.
            ASSERT_EQ(now.messages.size(), 4);
            EXPECT_EQ(now.messages[1].id, conversationtest::uuid(50));
            EXPECT_EQ(now.messages[3].id, outcome.messageID());
            EXPECT_EQ(savedFile(conversation.id)->messages.size(), 4);
            EXPECT_EQ(chat.count(), requests + 1);
        } else {
            EXPECT_EQ(outcome, AISubmitOutcome::rejected(overtakenText));
            EXPECT_EQ(chat.count(), requests);
            const std::optional<AIConversation> file = savedFile(conversation.id);
            // There need not be a file, for instance after the deletion. If there is one, it holds
            // the opening message alone and no trace of the question.
            if (file) {
                EXPECT_EQ(file->messages.size(), 1);
            }
        }
        // A submission that was overtaken must release the store too, or no later question could
        // be sent.
        EXPECT_FALSE(store().isBusy());
    }
}

} // namespace
