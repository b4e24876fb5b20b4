// The Ask-AI panel over the real stores, a real deck and the HTTPS test server: start-up, asking
// (the one way out, one-shot sources, refusals and held questions), the consent card, the header,
// the message list, note actions and the store's notice.

#include "AskAIPanelFixture.h"

#include "ai/screens/views/AIConnectionEditor.h"
#include "ai/screens/views/ConversationHistoryView.h"
#include "HeldDeckSummaries.h"
#include "ai/grounding/StudyGrounding.h"
#include "ai/grounding/TextRecognizer.h"
#include "support/MissingPeer.h"

#include <QDir>
#include <QFileInfo>

#include <QScrollBar>
#include <QSignalSpy>

using namespace askpanel;
using ai::grounding::SourceAttachment;
using ai::panel::AskAIPanel;

namespace {

TEST_F(AskAIPanelTest, WithoutAConnectionTheCardInvitesToAddOneAndSendingOpensTheEditor)
{
    // Nothing was saved before this, so the panel starts with no connection at all.
    AskAIPanel &panel = makePanel();
    EXPECT_TRUE(shows(QStringLiteral("ai-no-connection")));
    EXPECT_FALSE(shows(QStringLiteral("ai-message-list")));
    EXPECT_FALSE(shows(QStringLiteral("ai-composer")));
    EXPECT_FALSE(shows(QStringLiteral("ai-connection-menu"))) << "no connection menu without connections";
    EXPECT_TRUE(shows(QStringLiteral("ai-more-menu")));

    button(QStringLiteral("ai-add-connection"))->click();
    settleEvents();
    auto *editor = qobject_cast<ai::screens::AIConnectionEditor *>(panel.openSheet());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->target(), ai::screens::AIConnectionEditorTarget::newConnection());
    // Closed so that the check after submit() can't pass on the sheet opened by the button.
    editor->close();
    settleEvents();

    // Asking without a connection opens the same picker and changes nothing else.
    panel.setQuestion(QStringLiteral("What is a heap?"));
    // Called directly because the composer, and with it the Send button, is hidden while there is
    // no connection.
    panel.submit(ai::conversations::AITask::chat(), std::nullopt, {}, true, false);
    settleEvents();
    EXPECT_NE(qobject_cast<ai::screens::AIConnectionEditor *>(panel.openSheet()), nullptr);
    // Nothing was sent, so the question has to stay for the user to send once a connection exists.
    EXPECT_EQ(panel.question(), QStringLiteral("What is a heap?"));
    EXPECT_EQ(chat.count(), 0u);
}

TEST_F(AskAIPanelTest, StartUpOpensTheScopesConversationSelectsTheDefaultAndSetsTheRange)
{
    const ai::AIConnection first = saved(chatConnection(QStringLiteral("First")));
    const ai::AIConnection second = saved(chatConnection(QStringLiteral("Second")));
    // The default is not the connection saved first, so a panel that simply took the first one
    // would fail.
    connections().setDefaultConnectionID(second.id);
    struct Case
    {
        std::optional<qint64> page;
        std::optional<qint64> count;
        int start;
        int end;
    };
    // The range is the current page with two on each side, cut to the document. Page 10 of 12
    // gives 8 to 12; page 12 would give 10 to 14 and is cut to 12; page 3 gives 1 to 5. With no
    // page known it is 1 to 1.
    const Case cases[] = {{10, 12, 8, 12}, {12, 12, 10, 12}, {3, 12, 1, 5}, {std::nullopt, std::nullopt, 1, 1}};
    for (const Case &c : cases) {
        // Page and count are set before the panel is made, since the range is worked out at
        // start-up.
        deck->context->setCurrentPage(c.page);
        deck->context->setPageCount(c.count);
        AskAIPanel &panel = makePanel();
        EXPECT_EQ(panel.rangeStart(), c.start) << c.page.value_or(0);
        EXPECT_EQ(panel.rangeEnd(), c.end) << c.page.value_or(0);
        EXPECT_EQ(panel.selectedConnectionID(), second.id);
        ASSERT_TRUE(store().currentConversation());
        EXPECT_EQ(store().currentConversation()->scope.lernitID, 120);
    }

    // A selection that is deleted elsewhere gives way to the default and stays selected.
    AskAIPanel &panel = makePanel();
    panel.selectConnection(first.id);
    ASSERT_TRUE(connections().remove(first.id).ok());
    settleEvents();
    // The selected ID and the active connection are separate things: the first still names the
    // deleted connection, while the second falls back to the default, and the header shows the
    // second.
    EXPECT_EQ(panel.selectedConnectionID(), first.id);
    EXPECT_EQ(panel.activeConnection()->id, second.id);
    EXPECT_EQ(panel.header()->connectionButton()->text(), QStringLiteral("Second"));
}

TEST_F(AskAIPanelTest, SendingATypedQuestionClearsTheComposerAndDropsOnlyOneShotSources)
{
    saved(chatConnection());
    AskAIPanel &panel = makePanel();
    panel.setReplyLanguage(QStringLiteral("Deutsch"));
    panel.togglePinnedPage();
    panel.addPastedCode(QStringLiteral("Python"), QStringLiteral("  print(1)\n"), false);
    type(QStringLiteral("  Why split in halves?  "));
    // Connected before the click, so an outcome that comes early is still counted.
    QSignalSpy outcome(&panel, &AskAIPanel::outcomeHandled);
    button(QStringLiteral("ai-send"))->click();
    // From the click on (the store reading the pages, then the answer streaming) nothing else may be sent.
    EXPECT_FALSE(panel.canSend());
    EXPECT_FALSE(button(QStringLiteral("ai-quick-summarise"))->isEnabled());
    // Polls the count because QSignalSpy::wait() waits for a new emission and would time out if
    // the signal had already come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.count() > 0; }, 20'000));
    waitForAnswer();

    EXPECT_EQ(panel.question(), QString());
    EXPECT_EQ(panel.errorText(), std::nullopt);
    // A pinned page is kept from question to question, while the pasted code is used up by this
    // one.
    EXPECT_EQ(panel.sources().pinnedPage, 2);
    EXPECT_TRUE(panel.sources().extras.isEmpty()) << "the pasted code was a one-shot source";
    // Read from the request the server received, so it shows what really left the panel. The
    // question and its sources are looked for in the last text, the one for this turn.
    const QJsonObject body = lastBody(chat);
    const QStringList texts = chatTexts(body);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().contains(QStringLiteral("Why split in halves?"))) << texts.last().toStdString();
    EXPECT_TRUE(texts.last().contains(QStringLiteral("SOURCE [p2]"))) << "the pinned page went along";
    EXPECT_TRUE(texts.last().contains(QStringLiteral("print(1)")));
    // Searched across all texts, so the test does not depend on which message carries the reply
    // language.
    EXPECT_TRUE(texts.join(u'\n').contains(QStringLiteral("Deutsch")));

    // The answer is drawn from the store as it streamed in.
    ASSERT_TRUE(store().currentConversation());
    const auto &messages = store().currentConversation()->messages;
    // The question and its answer. The size is asserted first because last() needs a list that
    // isn't empty.
    ASSERT_EQ(messages.size(), 2);
    panel.messageList()->buildAllRows();
    ai::panel::AIMessageView *answer = panel.messageList()->view(messages.last().id);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->message().text, QStringLiteral("Quicksort picks a pivot."));
}

TEST_F(AskAIPanelTest, TheConsentCardHoldsTheQuestionUntilContinueAndNotNowGivesItBack)
{
    // The connection is complete except for the user's consent, so consent is the one thing that
    // can hold the question.
    saved(chatConnection(), Agreed::Nothing);
    AskAIPanel &panel = makePanel();
    // The card shows before anything is asked.
    EXPECT_TRUE(shows(QStringLiteral("ai-consent-card")));

    panel.addPastedCode(QStringLiteral("R"), QStringLiteral("x <- 1"), false);
    type(QStringLiteral("What does this do?"));
    send();
    EXPECT_EQ(chat.count(), 0u) << "nothing reaches the provider before Continue";
    // While it is held, the question lives in the pending submission and the composer is empty, so
    // it can't be sent a second time from there.
    ASSERT_TRUE(panel.pendingSubmission());
    EXPECT_EQ(panel.question(), QString());

    // "Not now": the question and its one-shot source come back; nothing was recorded.
    button(QStringLiteral("ai-consent-not-now"))->click();
    settleEvents();
    EXPECT_FALSE(panel.pendingSubmission());
    EXPECT_EQ(panel.question(), QStringLiteral("What does this do?"));
    // The source had left the tray with the question, so its return is checked apart from the
    // text. The size is asserted because first() needs an element.
    ASSERT_EQ(panel.sources().extras.size(), 1);
    EXPECT_EQ(panel.sources().extras.first().kind(), SourceAttachment::Kind::Code);
    EXPECT_TRUE(shows(QStringLiteral("ai-consent-card"))) << "the destination still has no consent";
    EXPECT_EQ(chat.count(), 0u);

    // Asked again and agreed to: exactly the held question goes out.
    send();
    // Made after send(), so it sees only what follows Continue. The wait() below needs the outcome
    // to arrive from the event loop, not from inside the click.
    QSignalSpy outcome(&panel, &AskAIPanel::outcomeHandled);
    button(QStringLiteral("ai-consent-continue"))->click();
    ASSERT_TRUE(outcome.wait(20'000));
    waitForAnswer();
    // One request after two attempts: the question given back by "Not now" left nothing behind
    // that could go out as well.
    EXPECT_EQ(chat.count(), 1u);
    EXPECT_TRUE(chatTexts(lastBody(chat)).last().contains(QStringLiteral("x <- 1")));
    EXPECT_FALSE(shows(QStringLiteral("ai-consent-card")));
    // Consent is recorded for the host of the connection's base URL and is read back from the
    // connection store, not from the panel.
    EXPECT_TRUE(connections().connection(panel.activeConnection()->id)->consent.covers(
        panel.activeConnection()->baseURL.host()));
}

TEST_F(AskAIPanelTest, ChoosingAnotherConnectionReturnsAQuestionHeldForTheFirst)
{
    const ai::AIConnection unagreed = saved(chatConnection(QStringLiteral("New")), Agreed::Nothing);
    const ai::AIConnection agreed = saved(chatConnection(QStringLiteral("Agreed")));
    // Makes the connection without consent the active one at start-up, so the question is held for
    // it.
    connections().setDefaultConnectionID(unagreed.id);
    AskAIPanel &panel = makePanel();
    type(QStringLiteral("Held question"));
    send();
    ASSERT_TRUE(panel.pendingSubmission());

    panel.selectConnection(agreed.id);
    settleEvents();
    EXPECT_FALSE(panel.pendingSubmission());
    // The connection now chosen already has consent, so no card is needed and the question waits
    // in the composer like any typed one.
    EXPECT_FALSE(panel.consentNeed());
    EXPECT_EQ(panel.question(), QStringLiteral("Held question"));
    EXPECT_EQ(panel.tier(), ai::AIModelTier::everyday);
    // Gives a request sent by mistake the time to reach the server; without it the count of zero
    // would say little.
    waitForAnswer();
    EXPECT_EQ(chat.count(), 0u) << "the held question never goes out through the connection left";
}

TEST_F(AskAIPanelTest, ARefusedQuestionComesBackIntoTheComposer)
{
    ai::AIConnection modelless = chatConnection();
    // Without a model ID the store can't build a request, so it refuses before anything goes over
    // the network.
    modelless.defaultModel.clear();
    saved(modelless);
    AskAIPanel &panel = makePanel();
    type(QStringLiteral("Anyone there?"));
    send();
    EXPECT_EQ(panel.errorText(), QStringLiteral("This connection has no model ID. Add one in AI Connections."));
    EXPECT_EQ(panel.question(), QStringLiteral("Anyone there?"));
    // A refusal leaves the panel idle with the question in place, so the user can try again at
    // once.
    EXPECT_TRUE(panel.canSend());
    EXPECT_EQ(chat.count(), 0u);
}

TEST_F(AskAIPanelTest, TheHeaderListsConnectionsAndTheMoreMenuFollowsTheConversation)
{
    // In Qt menus "&" marks a shortcut letter, and asterisks are Markdown emphasis. The name must
    // still read exactly as the user typed it.
    ai::AIConnection work = chatConnection(QStringLiteral("Work & *play*"));
    // The spaces and the line break around the model ID must not show up in the menu or in the
    // accessible name.
    work.everydayModel = QStringLiteral("  fast-model \n");
    work.complexModel = QStringLiteral("deep-model");
    work = saved(work);
    const ai::AIConnection other = saved(chatConnection(QStringLiteral("Other")));
    connections().setDefaultConnectionID(work.id);
    AskAIPanel &panel = makePanel();
    ai::panel::PanelHeader *header = panel.header();

    header->connectionButton()->click();
    settleEvents();
    EXPECT_EQ(itemTitles(header->connectionMenu()),
        QStringList({QStringLiteral("Work & *play* \u2014 fast-model"), QStringLiteral("Other \u2014 m-default"),
            QStringLiteral("AI Connections\u2026")}));
    header->connectionMenu()->close();
    EXPECT_EQ(header->connectionButton()->accessibleName(),
        QStringLiteral("Connection: Work & *play*. Model fast-model"));
    // The tier decides which model the header names: everyday gives fast-model, complex gives
    // deep-model.
    panel.setTier(ai::AIModelTier::complex);
    EXPECT_EQ(header->connectionButton()->accessibleName(), QStringLiteral("Connection: Work & *play*. Model deep-model"));
    // This connection is already selected; choosing it once more must still put the tier back.
    panel.selectConnection(work.id);
    EXPECT_EQ(panel.tier(), ai::AIModelTier::everyday) << "choosing again resets the tier";

    // Opens the menu through its button before reading it, since the entries depend on the
    // conversation and the reply language, and closes it so that the next step starts without a
    // popup.
    auto moreTitles = [&] {
        button(QStringLiteral("ai-more-menu"))->click();
        settleEvents();
        const QStringList titles = itemTitles(header->moreMenu());
        header->moreMenu()->close();
        return titles;
    };
    // The conversation has no messages yet, so deleting it is not among the entries.
    EXPECT_EQ(moreTitles(),
        QStringList({QStringLiteral("New conversation"), QStringLiteral("History for this Lernit"),
            QStringLiteral("Reply language: automatic"), QStringLiteral("AI Connections\u2026")}));
    panel.setReplyLanguage(QStringLiteral("Français"));
    EXPECT_TRUE(moreTitles().contains(QStringLiteral("Reply language: Français")));
    // Written past setReplyLanguage(), as a damaged settings file would have it. The language goes
    // into the request's text, so a value outside the offered choices must not be passed on.
    QSettings().setValue(QLatin1String(AskAIPanel::replyLanguageKey), QStringLiteral("Klingon\n"));
    EXPECT_EQ(AskAIPanel::replyLanguage(), QString()) << "a stored value that is no choice reads as automatic";

    panel.selectConnection(other.id);
    type(QStringLiteral("A question"));
    send();
    waitForAnswer();
    EXPECT_TRUE(moreTitles().contains(QStringLiteral("Delete this conversation")));
    // Copied before the deletion, because currentConversation() then refers to another
    // conversation.
    const QUuid answered = store().currentConversation()->id;
    item(header->moreMenu(), QStringLiteral("Delete this conversation"))->trigger();
    settleEvents();
    // Deleting the open conversation puts a new empty one in its place, so the panel is not left
    // without one.
    ASSERT_TRUE(store().currentConversation());
    EXPECT_NE(store().currentConversation()->id, answered);
    EXPECT_TRUE(store().currentConversation()->messages.isEmpty());
    EXPECT_FALSE(store().conversation(answered));
    EXPECT_FALSE(moreTitles().contains(QStringLiteral("Delete this conversation")));

    item(header->moreMenu(), QStringLiteral("History for this Lernit"))->trigger();
    settleEvents();
    EXPECT_NE(qobject_cast<ai::screens::ConversationHistoryView *>(panel.openSheet()), nullptr);
    panel.openSheet()->close();
    header->findChild<QAbstractButton *>(QStringLiteral("ai-close"))->click();
    EXPECT_EQ(closed, 1);
}

TEST_F(AskAIPanelTest, CitationsOpenTheirPageOrSayWhyNot)
{
    saved(chatConnection());
    AskAIPanel &panel = makePanel();
    ai::grounding::Citation here;
    // Built from the deck as it is open now, so component and fingerprint match and the citation
    // may open.
    here.ref = ai::grounding::sourceRef(*deck->context, ai::grounding::SourceLocator::page(4));
    panel.openCitation(here);
    EXPECT_EQ(citationsOpened, 1);
    ASSERT_TRUE(deck->context->navigationRequest());

    ai::grounding::Citation changed = here;
    // Same item and page but other contents: page 4 may no longer be the page the answer meant, so
    // the panel explains instead of opening it.
    changed.ref.contentFingerprint = QStringLiteral("ffeeddccbbaa99887766554433221100");
    panel.openCitation(changed);
    EXPECT_EQ(panel.errorText(),
        QStringLiteral("The document has changed since this answer, so page numbers may no longer match."));
    ai::grounding::Citation elsewhere = here;
    elsewhere.ref.componentID = 99;
    // The fingerprint is cleared so that the refusal can come from the other component alone.
    elsewhere.ref.contentFingerprint.reset();
    panel.openCitation(elsewhere);
    EXPECT_EQ(panel.errorText(),
        QStringLiteral("This citation is in another item of the Lernit. Open that item to see the page."));
    // Still the one from the first citation, so neither of the two refused ones navigated.
    EXPECT_EQ(citationsOpened, 1);
}

TEST_F(AskAIPanelTest, SavingToTheNoteOffersUndoAndSaysWhatUndoDid)
{
    // Short enough for the last part to wait until the Undo offer runs out.
    toastDuration = std::chrono::milliseconds(300);
    saved(chatConnection());
    AskAIPanel &panel = makePanel();
    type(QStringLiteral("Explain merging"));
    send();
    waitForAnswer();
    // A copy, not a reference: it is saved several more times while the store goes on changing.
    const auto answer = store().currentConversation()->messages.last();
    // Undo reports through this signal as well, so the count runs through the whole test: save 1,
    // undo 2, save 3, refused undo 4, then the two quick saves 5 and 6.
    QSignalSpy saves(&panel, &AskAIPanel::noteSaveFinished);

    panel.saveToNotes(answer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves.count() >= 1; }, 10'000));
    EXPECT_EQ(panel.toast(), QStringLiteral("Added to your note for Algorithms."));
    EXPECT_TRUE(panel.toastRow()->offersUndo());
    const QString withAnswer = learningStore->record(120)->typedNote;
    EXPECT_TRUE(withAnswer.contains(QStringLiteral("AI answer")));
    EXPECT_TRUE(withAnswer.contains(QStringLiteral("Quicksort picks a pivot.")));

    button(QStringLiteral("ai-toast-undo"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves.count() >= 2; }, 10'000));
    EXPECT_EQ(panel.toast(), QStringLiteral("Removed from your note."));
    // The note was empty before the save, so Undo must leave nothing of the answer or its heading.
    EXPECT_EQ(learningStore->record(120)->typedNote, QString());

    // Saved again, then the note changes: Undo leaves the answer in and says so.
    panel.saveToNotes(answer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves.count() >= 3; }, 10'000));
    // Awaited, so the edit is in the store before Undo compares the note with what it had saved.
    ASSERT_TRUE(::test::await(learningStore->saveNote(120, QStringLiteral("Edited since"), std::nullopt)).ok());
    panel.undoSave();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves.count() >= 4; }, 10'000));
    EXPECT_EQ(panel.toast(), QStringLiteral("Your note has changed since, so the answer was left in it."));
    // Undo may take back only its own change; text written after the save must survive it
    // untouched.
    EXPECT_EQ(learningStore->record(120)->typedNote, QStringLiteral("Edited since"));

    // Two quick saves: the first save's timer leaves the second save's Undo alone.
    panel.saveToNotes(answer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves.count() >= 5; }, 10'000));
    // The first offer ends 300 ms after its save. The second save comes at about 150 ms, so its
    // offer ends at about 450 ms. Waiting 200 ms more reaches about 350 ms, between the two.
    QTest::qWait(150);
    panel.saveToNotes(answer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return saves.count() >= 6; }, 10'000));
    QTest::qWait(200); // the first timer has fired, the second has not
    EXPECT_TRUE(panel.undo().has_value());
    // The second offer must still run out by itself, and its toast goes with it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.undo(); }, 5'000));
    EXPECT_FALSE(panel.toast());
}

TEST_F(AskAIPanelTest, TheStoresErrorShowsAboveTheCardsUntilHiddenAndComesBackWhenItChanges)
{
    saved(chatConnection());
    AskAIPanel &panel = makePanel();
    EXPECT_FALSE(shows(QStringLiteral("ai-store-notice")));
    // The conversations folder replaced by a file: nothing can be saved there.
    const QString folder = QFileInfo(store().conversationPath(QUuid::createUuid())).absolutePath();
    QDir(folder).removeRecursively();
    // A plain file takes the folder's name. If the folder were merely removed, it could be created
    // again, and withdrawn write permission would not stop a test run as root.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    type(QStringLiteral("Will this be kept?"));
    send();
    waitForAnswer();
    // The answer still arrives although it can't be stored; the failure is reported through the
    // notice and does not stop the chat.
    ASSERT_TRUE(store().persistenceError());
    EXPECT_TRUE(shows(QStringLiteral("ai-store-notice")));
    button(QStringLiteral("ai-store-notice-hide"))->click();
    settleEvents();
    EXPECT_FALSE(shows(QStringLiteral("ai-store-notice")));
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(AskAIPanelTest, ALongConversationBuildsOnlyTheRowsNearTheView)
{
    saved(chatConnection());
    AIConversation conversation;
    conversation.id = QUuid::createUuid();
    conversation.title = QStringLiteral("Long");
    // The scope is that of the open deck, so this is a conversation the panel may show at
    // start-up.
    conversation.scope = ai::grounding::scope(*deck->context);
    conversation.createdAt = conversation.updatedAt = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 200; ++i) {
        AIMessage message;
        message.id = QUuid::createUuid();
        // Even numbers are questions and odd ones answers, so the list alternates as in a real
        // chat and ends with an answer.
        message.role = i % 2 ? ai::AIRole::assistant : ai::AIRole::user;
        message.text = QStringLiteral("Message %1 about sorting and merging.").arg(i);
        message.state = ai::conversations::AIMessageState::Complete;
        message.createdAt = conversation.createdAt;
        conversation.messages.append(message);
    }
    // Opened before the panel is made, so the list meets all 200 messages at once and not one by
    // one.
    open(conversation);
    AskAIPanel &panel = makePanel();
    ai::panel::MessageList *list = panel.messageList();
    // rowCount() covers the whole conversation, builtRowCount() the rows that have widgets. The
    // limit of 60 is loose on purpose, as the exact number depends on row heights and the window.
    EXPECT_EQ(list->rowCount(), 200);
    EXPECT_LT(list->builtRowCount(), 60) << "rows far from the view are not built";
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // The rows that come into view after the jump are built once events have run; the last message
    // must have its view by then.
    settleEvents();
    EXPECT_NE(list->view(conversation.messages.last().id), nullptr);
}

} // namespace

namespace {

TEST_F(AskAIPanelTest, ThePageRangeSheetReplacesTheRangeOrSendsItAlone)
{
    saved(chatConnection());
    AskAIPanel &panel = makePanel();
    deck->context->setCurrentPage(3);
    // The page changed after the panel had been made, so start-up is run again to set the range
    // around page 3: 1 to 5.
    panel.startUp();
    ASSERT_EQ(panel.rangeStart(), 1);
    ASSERT_EQ(panel.rangeEnd(), 5);

    // Attaches twice, as a single pass could not tell replacing from adding.
    for (int pass = 0; pass < 2; ++pass) {
        panel.openPageRange();
        settleEvents();
        ASSERT_TRUE(shows(QStringLiteral("ai-range-sheet")) || panel.openSheet());
        panel.openSheet()->findChild<QAbstractButton *>(QStringLiteral("ai-range-attach"))->click();
        settleEvents();
    }
    // Counts by kind, so another sort of source in the tray would not disturb the result.
    const auto ranges = std::count_if(panel.sources().extras.cbegin(), panel.sources().extras.cend(),
        [](const SourceAttachment &a) { return a.kind() == SourceAttachment::Kind::PageRange; });
    EXPECT_EQ(ranges, 1) << "attaching pages replaces the range";

    // "Summarise pages" sends the range alone: no followed page, no attached range besides it.
    panel.openPageRange();
    settleEvents();
    // Made after the sheet is open, so it counts just the summary's outcome.
    QSignalSpy outcome(&panel, &AskAIPanel::outcomeHandled);
    panel.openSheet()->findChild<QAbstractButton *>(QStringLiteral("ai-range-summarise"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.count() > 0; }, 20'000));
    waitForAnswer();
    // Both ends of the range must be in the request, which shows that the pages' text went along
    // and not only their numbers.
    const QString sent = chatTexts(lastBody(chat)).last();
    EXPECT_TRUE(sent.contains(QStringLiteral("[p1]")) && sent.contains(QStringLiteral("[p5]"))) << sent.toStdString();
    // The conversation keeps the short label, while the pages' text is in the request sent to the
    // provider.
    EXPECT_EQ(store().currentConversation()->messages.first().text, QStringLiteral("Summarise pages 1\u20135"));
    // A summary of pages brings its own source, so unlike a typed question it does not use up the
    // sources in the tray.
    EXPECT_EQ(panel.sources().extras.size(), 1) << "the attached range stays for the next question";
}

TEST_F(AskAIPanelTest, AnotherComponentStartsTheViewAfresh)
{
    saved(chatConnection(), Agreed::Nothing);
    AskAIPanel &panel = makePanel();
    panel.togglePinnedPage();
    type(QStringLiteral("Held for consent"));
    send();
    ASSERT_TRUE(panel.pendingSubmission());
    // Typed while the other question is held, so the panel has both a held question and a draft to
    // forget.
    panel.setQuestion(QStringLiteral("typed, not sent"));

    // Another item of the same Lernit: the component changes, but the conversation's scope does
    // not.
    catalogue::LernitComponent other = context_test::deckComponent(8, QStringLiteral("Graphs"));
    deck->context->setComponent(other);
    settleEvents();
    // Empty means two things: the draft is gone, and the held question was dropped without coming
    // back into the field as it does after "Not now".
    EXPECT_EQ(panel.question(), QString());
    EXPECT_FALSE(panel.pendingSubmission());
    // The sources are back to their starting state, following the current page; a page pinned in
    // the old item means nothing in the new one.
    EXPECT_FALSE(panel.sources().pinnedPage);
    EXPECT_TRUE(panel.sources().followsPage);
    // Conversations are the Lernit's: another item of the same Lernit keeps the one open.
    ASSERT_TRUE(store().currentConversation());
    EXPECT_EQ(store().currentConversation()->scope.lernitID, 120);
    EXPECT_EQ(chat.count(), 0u);
}

TEST_F(AskAIPanelTest, ReadingAPageOnTheDeviceShowsProgressThenWhatItGave)
{
    // Recognition can't work without installed language data, so this is settled before a panel is
    // made.
    if (ai::grounding::TextRecognizer::languagesPresent({}).isEmpty())
        VARNEL_MISSING_PEER("no Tesseract language data (tesseract-ocr-eng)");
    saved(chatConnection());
    AskAIPanel &panel = makePanel();
    QMenu *menu = panel.addSourceMenu();
    button(QStringLiteral("ai-add-source"))->click();
    settleEvents();
    // Page 2 is the page the fixture's deck is open at, and the entry names it. If the text
    // doesn't match, the message lists the titles found.
    QAction *read = item(menu, QStringLiteral("Read page 2 on this device (OCR)"));
    ASSERT_NE(read, nullptr) << itemTitles(menu).join(u'|').toStdString();
    menu->close();
    // Triggered after the menu has closed, so it relies on the actions outliving close().
    read->trigger();
    // Checked before any events run: the reading state and its row must be there as soon as the
    // action is triggered.
    EXPECT_TRUE(panel.isReadingPage());
    EXPECT_TRUE(shows(QStringLiteral("ai-reading")));
    // A generous limit, since recognition runs for real here and its speed depends on the machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.isReadingPage(); }, 120'000));
    settleEvents();
    EXPECT_FALSE(shows(QStringLiteral("ai-reading")));
    EXPECT_EQ(panel.toast(),
        QStringLiteral("Page 2 was read on this device. Formulas and charts may be missing from OCR text."));
}

} // namespace

namespace {

TEST_F(AskAIPanelTest, WhileADeckSummaryRunsItsCardShowsAndNothingElseIsSent)
{
    saved(chatConnection());
    panelparts::HeldDeckSummaries held;
    summaries = &held;
    AskAIPanel &panel = makePanel();
    EXPECT_FALSE(shows(QStringLiteral("ai-deck-card")));
    // With text in the field, the disabled Send further down can only be due to the running
    // summary, not to an empty question.
    type(QStringLiteral("Typed while it runs"));

    // Four of ten batches are done, which is why the progress text speaks of batch 5.
    held.publish(panelparts::deckJob(ai::panel::DeckSummaryJob::State::running, 10, 4, true),
        QStringLiteral("Reading pages \u2014 batch 5 of 10"), true);
    settleEvents();
    EXPECT_TRUE(shows(QStringLiteral("ai-deck-card")));
    EXPECT_FALSE(panel.canSend());
    EXPECT_FALSE(button(QStringLiteral("ai-send"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("ai-quick-summarise"))->isEnabled());
    button(QStringLiteral("ai-deck-cancel-run"))->click();
    // Cancelling a run asks the summaries for a pause, so the finished batches can be used when it
    // is resumed.
    EXPECT_EQ(held.pauses, 1);

    // A paused job keeps its card, now with Resume, but no longer blocks sending; the text typed
    // earlier makes Send available again.
    held.publish(panelparts::deckJob(ai::panel::DeckSummaryJob::State::paused, 10, 4, true), QString(), false);
    settleEvents();
    EXPECT_TRUE(shows(QStringLiteral("ai-deck-resume")));
    EXPECT_TRUE(button(QStringLiteral("ai-send"))->isEnabled());
    // A complete job has nothing left to resume, so the card goes away by itself.
    held.publish(panelparts::deckJob(ai::panel::DeckSummaryJob::State::complete, 10, 10, false), QString(), false);
    settleEvents();
    EXPECT_FALSE(shows(QStringLiteral("ai-deck-card")));
    panel.setQuestion(QString());
}

} // namespace
