// Asking again for an answer through the real store: the one refusal, consent before anything
// changes, the new answer in the old one's place, and the request rebuilt from the stored sources,
// with page images only from the very deck they were made of.

#include "SendingTestSupport.h"
#include "ai/grounding/ContextBuilder.h"
#include "ai/grounding/TokenEstimate.h"

using namespace sendingtest;
using conversationtest::bareMessage;
using conversationtest::uuid;

namespace {

// Compared as part of the whole outcome in the two refusal tests, so a change of wording in the
// store fails both.
const QString cannotRetry = QStringLiteral("This answer can't be retried.");

// A page chunk of the study deck of the context tests (Lernit 120, component 7).
ai::grounding::SourceChunk deckChunk(int page, qint64 componentID = 7,
    std::optional<QString> fingerprint = context_test::deckFingerprint, bool withImage = false)
{
    // The defaults match the deck that openStudyDeck opens without extra arguments: the image test
    // gets its one picture from them. Passing another componentID or fingerprint gives a chunk
    // that belongs to some other deck.
    ai::grounding::SourceRef ref;
    ref.lernitID = 120;
    ref.componentID = componentID;
    ref.contentFingerprint = std::move(fingerprint);
    ref.locator = ai::grounding::SourceLocator::page(page);
    // Marker, title and text all follow from the page number, so a test can write down the
    // expected source block by hand. deckChunk(2) gives "p2", "Sorting, page 2" and "Text of page
    // 2.".
    ai::grounding::SourceChunk chunk = ai::grounding::SourceChunk::make(QStringLiteral("p%1").arg(page), ref,
        QStringLiteral("Sorting, page %1").arg(page), QStringLiteral("Text of page %1.").arg(page),
        ai::grounding::ExtractionMethod::TextLayer, ai::grounding::ExtractionQuality::Good);
    // The descriptor is three numbers and holds no picture, so a retry that sends an image has to
    // render the page again from an open deck.
    if (withImage)
        chunk.imageSent = ai::grounding::ImageDescriptor {1109, 1568, 90000};
    return chunk;
}

ai::grounding::SourcePack packOf(QList<ai::grounding::SourceChunk> chunks)
{
    // pack(5) supplies the id and the remaining fields; only the chunks and the flag that depends
    // on them are replaced.
    ai::grounding::SourcePack pack = conversationtest::pack(5);
    pack.chunks = std::move(chunks);
    // Worked out from the chunks so that the flag can't contradict them; an empty list gives
    // false. It reads pack.chunks because the parameter has already been moved from.
    pack.includesImages = std::any_of(pack.chunks.cbegin(), pack.chunks.cend(),
        [](const ai::grounding::SourceChunk &chunk) { return chunk.imageSent.has_value(); });
    return pack;
}

// Fixture for retries against the real store. A test opens a prepared conversation, retries one of
// its answers, and then compares the outcome, the conversation in memory, the saved file or the
// request body that the server received.
class Retry : public SendingTest
{
protected:
    // Consent for everything is on record, so a retry through this connection goes straight to
    // sent unless a test changes the connection.
    Retry() { work = saved(chatConnection(), Agreed::Everything); }

    AIMessage answer(int n, const QString &model = QStringLiteral("m-large")) const
    {
        AIMessage message = bareMessage(n, ai::AIRole::assistant);
        // A retry depends on this id: an answer whose connection is missing or no longer exists is
        // refused, as the first test shows. The model recorded below is the one asked again, not
        // the connection's default.
        message.connectionID = work.id;
        message.connectionName = work.name;
        message.endpointHost = work.host();
        message.requestedModel = model;
        message.task = QStringLiteral("chat");
        return message;
    }

    // Three questions and their answers; the second pair carries `pack` and its answer failed.
    AIConversation threePairs(const ai::grounding::SourcePack &pack = packOf({deckChunk(2), deckChunk(3)})) const
    {
        AIConversation conversation = conversationtest::conversation(1);
        AIMessage second = bareMessage(12);
        second.promptText = QStringLiteral("Explain page 2.");
        // Question and answer name the same pack, and the pack is also stored in the conversation
        // under that id, so the sources can be found again from the message.
        second.sourcePackID = pack.id;
        AIMessage failed = answer(13);
        failed.state = AIMessageState::Failed;
        // Empty text, a failed state and an error give the retry something to replace: the later
        // checks for Sending and for no error would prove little on a healthy answer.
        failed.text.clear();
        failed.sourcePackID = pack.id;
        failed.grounding = ai::grounding::GroundingBadge::CourseMaterial;
        failed.error = ai::AIErrorSummary {QStringLiteral("network"), QStringLiteral("Lost."), std::nullopt};
        conversation.sourcePacks.insert(pack.id, pack);
        // Ids 10 to 15 sit at indexes 0 to 5, so uuid(13) is messages[3], the failed answer that
        // most tests retry, and uuid(12) at index 2 is its question.
        conversation.messages = {bareMessage(10), answer(11), second, failed, bareMessage(14), answer(15)};
        return conversation;
    }

    AISubmitOutcome retry(const QUuid &id, study::AIStudyContext *context = nullptr)
    {
        // Waits only for the outcome, not for the answer: after sent, the new message can still be
        // empty and in state Sending. A null context means that no deck is open.
        return test::await(store().retryMessage(id, context));
    }

    // A copy from the time of construction. Tests that alter the stored connection read it again
    // by id first, because this copy doesn't follow later saves.
    ai::AIConnection work;
};

TEST_F(Retry, WhatCannotBeRetriedGivesOneTextAndChangesNothing)
{
    AIConversation first = threePairs();
    // Put in front of everything, this answer has no question before it that could be asked again.
    first.messages.prepend(answer(9));
    AIConversation afterNotice = threePairs();
    AIMessage notice = bareMessage(20, ai::AIRole::notice);
    notice.kind = MessageKind::notice();
    // Inserted at index 3, the notice pushes the failed answer to index 4. The order is then 10,
    // 11, 12, 20, 13, 14, 15, so the message right before answer 13 is no longer its question.
    afterNotice.messages.insert(3, notice);
    AIConversation orphan = threePairs();
    // A fresh random id matches no saved connection, which stands for one that was deleted after
    // it had answered.
    orphan.messages[3].connectionID = QUuid::createUuid();
    AIConversation unrouted = threePairs();
    unrouted.messages[3].connectionID.reset();

    struct Case
    {
        const char *what;
        // Both the input and the expected state afterwards; nullopt means that nothing is opened
        // and that no conversation may be current.
        std::optional<AIConversation> open;
        QUuid id;
    };
    const QList<Case> cases {
        {"no conversation", std::nullopt, uuid(13)},
        {"no such message", threePairs(), uuid(77)},
        {"a question", threePairs(), uuid(12)},
        {"a notice", afterNotice, uuid(20)},
        {"the first message", first, uuid(9)},
        {"an answer after a notice", afterNotice, uuid(13)},
        {"its connection was deleted", orphan, uuid(13)},
        {"no connection recorded", unrouted, uuid(13)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        store().setDirectory(store().directory());
        if (c.open)
            open(*c.open);
        EXPECT_EQ(retry(c.id), AISubmitOutcome::rejected(cannotRetry));
        EXPECT_EQ(store().currentConversation(), c.open);
        if (c.open) {
            // The file is compared as well as the memory, so a refusal that had already written a
            // half-made change would show up here.
            EXPECT_EQ(savedFile(c.open->id), c.open);
        }
    }
    // Counted once after the loop, so it covers all the cases: none of the refusals may reach the
    // server.
    EXPECT_EQ(chat.count(), 0u);
}

TEST_F(Retry, NothingIsRetriedWhileAnotherAnswerStreams)
{
    open(threePairs());
    // The response is held back until release, which keeps the first answer streaming while the
    // retry is tried. Answer 13 could be retried otherwise, so the stream is the only reason left
    // for the refusal.
    chat.script({server.held("answer", aitest::eventStream(aitest::chatStream({"Later."})))});
    ASSERT_EQ(submit(question(work)).kind(), AISubmitOutcome::Case::sent);
    EXPECT_EQ(retry(uuid(13)), AISubmitOutcome::rejected(cannotRetry));
    server.release("answer");
    settle();
    // The one request is the submitted question; the refused retry added none.
    EXPECT_EQ(chat.count(), 1u);
}

TEST_F(Retry, TheNewAnswerTakesTheOldOnesPlaceWithTheStoredSources)
{
    const AIConversation before = threePairs();
    open(before);
    const AISubmitOutcome outcome = retry(uuid(13));
    ASSERT_EQ(outcome.kind(), AISubmitOutcome::Case::sent) << outcome.debugText().toStdString();

    // A reference to the store's current conversation, read before the answer has arrived, hence
    // the expected empty text and the state Sending below.
    const AIConversation &now = *store().currentConversation();
    ASSERT_EQ(now.messages.size(), 6);
    const AIMessage &fresh = now.messages[3];
    // The outcome carries the id of the new message, and that message has to stand at index 3,
    // where the failed one was, rather than at the end.
    EXPECT_EQ(fresh.id, outcome.messageID());
    EXPECT_EQ(fresh.role, ai::AIRole::assistant);
    EXPECT_TRUE(fresh.text.isEmpty());
    EXPECT_EQ(fresh.state, AIMessageState::Sending);
    EXPECT_EQ(fresh.kind, MessageKind::chat());
    EXPECT_EQ(fresh.sourcePackID, before.messages[3].sourcePackID);
    EXPECT_EQ(fresh.grounding, ai::grounding::GroundingBadge::CourseMaterial);
    EXPECT_EQ(fresh.connectionName, u"Work"_qs);
    EXPECT_EQ(fresh.requestedModel, u"m-large"_qs);
    EXPECT_FALSE(fresh.error);
    EXPECT_EQ(fresh.promptVersion, 1);
    EXPECT_EQ(fresh.task, u"chat"_qs);
    // The note is built from the connection's name and the model. The escaped bytes are the UTF-8
    // form of the curly quotation marks.
    EXPECT_EQ(fresh.adaptationNotes,
        QStringList {QString::fromUtf8("Retried with the same sources on \xE2\x80\x9CWork\xE2\x80\x9D (m-large).")});
    // Everything else stays where it was, the date of the conversation included.
    for (int i : {0, 1, 2, 4, 5})
        EXPECT_EQ(now.messages[i], before.messages[i]) << i;
    EXPECT_EQ(now.updatedAt, before.updatedAt);
    EXPECT_EQ(now.sourcePacks, before.sourcePacks);
    EXPECT_EQ(savedFile(before.id), now);

    const QJsonObject body = lastBody(chat);
    EXPECT_EQ(body.value(u"model"_qs).toString(), u"m-large"_qs);
    // The history stops at the question being retried: system, question 10, answer 11, question
    // 12. The later pair 14 and 15 stays in the conversation but isn't sent.
    EXPECT_EQ(chatRoles(body), (QStringList {u"system"_qs, u"user"_qs, u"assistant"_qs, u"user"_qs}));
    const QStringList texts = chatTexts(body);
    EXPECT_EQ(texts[0], AITask::systemPrompt(true, std::nullopt));
    EXPECT_EQ(texts[1], u"message 10"_qs);
    // The stored chunks come first in pack order, separated by blank lines, and the question
    // closes the message.
    EXPECT_EQ(texts[3],
        ai::grounding::ContextBuilder::sourceBlock(u"p2"_qs, u"Sorting, page 2"_qs, u"Text of page 2."_qs) + u"\n\n"_qs
            + ai::grounding::ContextBuilder::sourceBlock(u"p3"_qs, u"Sorting, page 3"_qs, u"Text of page 3."_qs)
            + u"\n\nExplain page 2."_qs);
    EXPECT_FALSE(body.contains(u"response_format"_qs));
}

TEST_F(Retry, TheOldKindDecidesFormatAndRoom)
{
    struct Case
    {
        const char *what;
        MessageKind kind;
        std::optional<QString> model;
        // A limit on the model's output caps the room that the kind asks for: flashcards with a
        // limit of 3000 get 3000, while the practice set without a limit gets 4096.
        std::optional<qint64> modelLimit;
        QString expectedModel;
        QString expectedSchema;
        int expectedMaxTokens;
    };
    const QList<Case> cases {
        {"chat without a model", MessageKind::chat(), std::nullopt, std::nullopt, u"m-default"_qs, QString(), 1024},
        {"practice set", MessageKind::practiceSet(), u"m-large"_qs, std::nullopt, u"m-large"_qs,
            AIConversationStore::practiceSchema(), 4096},
        {"flashcards, small model", MessageKind::flashcards(), u"m-large"_qs, 3000, u"m-large"_qs,
            AIConversationStore::flashcardSchema(), 3000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ai::AIConnection connection = *connections().connection(work.id);
        // The cases share one stored connection, so a limit saved by one would otherwise carry
        // over into the next.
        connection.capabilityOverrides.clear();
        connection.dialect.responseFormat = ai::StructuredOutputLevel::none;
        if (c.modelLimit) {
            ai::AIModelCapabilityOverride limit;
            limit.maxOutputTokens = c.modelLimit;
            connection.capabilityOverrides.insert(c.expectedModel, limit);
        }
        ASSERT_TRUE(connections().save(connection, std::nullopt, {}).ok());
        AIConversation conversation = threePairs();
        conversation.messages[3].kind = c.kind;
        // With nullopt the answer names no model, and the retry falls back to the connection's
        // default, m-default.
        conversation.messages[3].requestedModel = c.model;
        open(conversation);
        ASSERT_EQ(retry(uuid(13)).kind(), AISubmitOutcome::Case::sent);
        EXPECT_EQ(message(3).kind, c.kind);
        const QJsonObject body = lastBody(chat);
        EXPECT_EQ(body.value(u"model"_qs).toString(), c.expectedModel);
        // The schema, never plain JSON, although neither the model nor the Chat Completions endpoint
        // declares structured output: the client then asks for it in the system text.
        const QString system = chatTexts(body).first();
        const QString expected = c.expectedSchema.isEmpty() ? AITask::systemPrompt(true, std::nullopt)
                                                            : AITask::systemPrompt(true, std::nullopt)
                + u"\n\nReturn only a JSON object (json) that matches this schema, with no other text:\n"_qs
                + c.expectedSchema;
        EXPECT_EQ(system, expected);
        // The limit may travel under either name. If both are missing, toInt gives 0 and the
        // comparison fails.
        const int maxTokens = body.contains(u"max_completion_tokens"_qs)
            ? body.value(u"max_completion_tokens"_qs).toInt()
            : body.value(u"max_tokens"_qs).toInt();
        EXPECT_EQ(maxTokens, c.expectedMaxTokens);
    }
}

TEST_F(Retry, ConsentIsAskedBeforeAnythingChanges)
{
    const auto deck = context_test::openStudyDeck(extraction_test::linesDeck(
        3, [](int page) { return context_test::goodLines(QStringLiteral("topic%1").arg(page)); }));
    ai::AIConnection moved = *connections().connection(work.id);
    // Only the address changes. The connection had consent for everything, yet the retry must ask
    // again, because that consent doesn't cover the new destination.
    moved.baseURL = QUrl(QStringLiteral("https://localhost:%1/v1").arg(server.port()));
    // Agreed to the destination alone, so images and the learner's note are still open questions
    // for this connection.
    const ai::AIConnection seeing = saved(chatConnection(QStringLiteral("Seeing")), Agreed::Destination);

    ai::grounding::SourceChunk note = deckChunk(1);
    // Starts as a page chunk and becomes a note through its marker and its locator.
    note.marker = QStringLiteral("note");
    note.ref.locator = ai::grounding::SourceLocator::note();
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        ai::grounding::SourcePack pack;
        // The image case needs the deck open: without a matching deck no page image would be sent,
        // as the next test shows.
        bool viewerOnDeck;
        std::optional<QUuid> answeredBy;
        AIConsentNeed::Case expected;
    };
    const QList<Case> cases {
        {"images from the open deck", [] {}, packOf({deckChunk(2, 7, context_test::deckFingerprint, true)}), true,
            seeing.id, AIConsentNeed::Case::images},
        {"the learner's note", [] {}, packOf({deckChunk(2), note}), false, seeing.id, AIConsentNeed::Case::note},
        {"the endpoint moved", [&] { ASSERT_TRUE(connections().save(moved, std::nullopt, {}).ok()); },
            packOf({deckChunk(2)}), false, std::nullopt, AIConsentNeed::Case::destination},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        AIConversation conversation = threePairs(c.pack);
        if (c.answeredBy) {
            // Moves the answers to the other connection; messages that record no connection are
            // left alone.
            for (AIMessage &message : conversation.messages) {
                if (message.connectionID)
                    message.connectionID = *c.answeredBy;
            }
        }
        open(conversation);
        const AISubmitOutcome outcome = retry(uuid(13), c.viewerOnDeck ? deck->context.get() : nullptr);
        ASSERT_EQ(outcome.kind(), AISubmitOutcome::Case::needsConsent) << outcome.debugText().toStdString();
        EXPECT_EQ(outcome.consentNeed()->kind(), c.expected);
        // Needing consent must leave the failed answer in place, in memory and on disk, so that
        // declining loses nothing.
        EXPECT_EQ(store().currentConversation(), conversation);
        EXPECT_EQ(savedFile(conversation.id), conversation);
    }
    EXPECT_EQ(chat.count(), 0u);
}

TEST_F(Retry, PageImagesAreRenderedAgainOnlyFromTheDeckTheyWereMadeOf)
{
    const test::TestPdf::Deck pdf = extraction_test::linesDeck(
        3, [](int page) { return context_test::goodLines(QStringLiteral("topic%1").arg(page)); });
    const auto sameDeck = context_test::openStudyDeck(pdf);
    // The same PDF under another fingerprint: identical pages are not enough, the recorded
    // fingerprint has to match.
    const auto otherDeck
        = context_test::openStudyDeck(pdf, QStringLiteral("Sorting"), u"ffeeddccbbaa99887766554433221100"_qs);
    const auto unknownDeck = context_test::openStudyDeck(pdf);
    // Neither the deck nor its chunk has a fingerprint in this case. Two empty optionals compare
    // equal in C++, so a bare comparison would take them for a match; unknown on both sides must
    // count as no match.
    unknownDeck->context->setDocument(unknownDeck->deck.document, std::nullopt);

    struct Case
    {
        const char *what;
        study::AIStudyContext *context;
        ai::grounding::SourceChunk chunk;
        int images;
    };
    const QList<Case> cases {
        {"same component and fingerprint", sameDeck->context.get(),
            deckChunk(2, 7, context_test::deckFingerprint, true), 1},
        {"no study context", nullptr, deckChunk(2, 7, context_test::deckFingerprint, true), 0},
        {"another fingerprint", otherDeck->context.get(), deckChunk(2, 7, context_test::deckFingerprint, true), 0},
        {"another component", sameDeck->context.get(), deckChunk(2, 8, context_test::deckFingerprint, true), 0},
        {"neither fingerprint known", unknownDeck->context.get(), deckChunk(2, 7, std::nullopt, true), 0},
        {"the page is not in the deck", sameDeck->context.get(), deckChunk(9, 7, context_test::deckFingerprint, true),
            0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(threePairs(packOf({c.chunk})));
        // A missing image is no reason to refuse: the retry is sent in every case, and only the
        // number of pictures differs.
        ASSERT_EQ(retry(uuid(13), c.context).kind(), AISubmitOutcome::Case::sent);
        const QJsonObject body = lastBody(chat);
        EXPECT_EQ(lastMessageParts(body, u"image_url"_qs), c.images);
        // The text parts go all the same, the question last.
        EXPECT_TRUE(chatTexts(body).last().endsWith(u"Explain page 2."_qs));
    }
}

TEST_F(Retry, StoredChunksGoAsDocumentsOnlyWhereTheProviderCitesThemAndTheKindIsProse)
{
    const ai::AIConnection claude = saved(anthropicConnection(), Agreed::Everything);
    struct Case
    {
        const char *what;
        MessageKind kind;
        QStringList expectedTypes;
    };
    // The pack holds two chunks, so three parts are expected: two sources and the question. For
    // the practice set the same chunks go as plain text.
    const QList<Case> cases {
        {"chat", MessageKind::chat(), {u"document"_qs, u"document"_qs, u"text"_qs}},
        {"practice set", MessageKind::practiceSet(), {u"text"_qs, u"text"_qs, u"text"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AIConversation conversation = threePairs();
        for (AIMessage &message : conversation.messages) {
            if (message.connectionID) {
                // Connection and model are switched together, so that the retry doesn't ask this
                // provider for a model recorded for the other one.
                message.connectionID = claude.id;
                message.requestedModel = claude.defaultModel;
            }
        }
        conversation.messages[3].kind = c.kind;
        open(conversation);
        ASSERT_EQ(retry(uuid(13)).kind(), AISubmitOutcome::Case::sent);
        const QJsonArray content
            = lastBody(anthropic).value(u"messages"_qs).toArray().last().toObject().value(u"content"_qs).toArray();
        QStringList types;
        for (const QJsonValue &part : content)
            types << part.toObject().value(u"type"_qs).toString();
        EXPECT_EQ(types, c.expectedTypes);
        EXPECT_EQ(content.last().toObject().value(u"text"_qs).toString(), u"Explain page 2."_qs);
    }
}

TEST_F(Retry, TheHistoryBudgetIsAQuarterOfTheWindowOr8000)
{
    // An earlier pair of about 6000 tokens: inside 8000, over a quarter of 16384.
    QString longText;
    // Stops at the first length that reaches 3000 tokens. The text is used for both the question
    // and the answer, which makes the pair about 6000.
    while (ai::grounding::estimateTokens(longText) < 3000)
        longText += QStringLiteral("Partitioning moves smaller keys left of the pivot. ");
    struct Case
    {
        const char *what;
        std::optional<qint64> window;
        bool historyKept;
    };
    // Without a window the budget is 8000, and the pair of 6000 fits. With 16384 it is 16384 / 4 =
    // 4096, and the pair is too large.
    const QList<Case> cases {
        {"no window known", std::nullopt, true},
        {"a window of 16384", 16384, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ai::AIConnection connection = *connections().connection(work.id);
        connection.capabilityOverrides.clear();
        if (c.window) {
            ai::AIModelCapabilityOverride window;
            window.contextWindowTokens = c.window;
            // Stored under m-large because that is the model the failed answer records and the
            // retry asks again.
            connection.capabilityOverrides.insert(u"m-large"_qs, window);
        }
        ASSERT_TRUE(connections().save(connection, std::nullopt, {}).ok());
        AIConversation conversation = threePairs();
        conversation.messages[0].text = longText;
        conversation.messages[1].text = longText;
        open(conversation);
        ASSERT_EQ(retry(uuid(13)).kind(), AISubmitOutcome::Case::sent);
        // Four roles are system, the earlier question and answer, and the retried question. Two
        // are system and the retried question: the earlier pair is dropped whole, not cut down to
        // fit.
        EXPECT_EQ(chatRoles(lastBody(chat)).size(), c.historyKept ? 4 : 2);
    }
}

} // namespace
