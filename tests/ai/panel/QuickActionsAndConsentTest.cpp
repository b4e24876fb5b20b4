// The quick actions (what each sends, the row by component and conversation, the send rule, menus,
// scrolling a focused chip into view) and the consent card (its texts with literal values, the
// warning and the policy link, its answers, and which card shows).

#include "PanelPartsFixture.h"
#include "ai/foundation/AIProviderCatalogue.h"
#include "ai/panel/ConsentCard.h"
#include "ai/panel/EmphasisText.h"
#include "ai/panel/PanelButton.h"
#include "ai/panel/QuickActionRequest.h"
#include "ai/panel/QuickActionsRow.h"
#include "rendering/views/MathTextView.h"
#include "ui/ExternalUrlOpener.h"

#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

using ai::conversations::AIConsentNeed;
using ai::conversations::AITask;
using ai::grounding::SourceAttachment;
using ai::panel::ConsentCard;
using ai::panel::QuickActionRequest;
using ai::panel::QuickActionsRow;
using namespace panelparts;

// Checks the requests as plain values, without a row or a window. The actions about the slide ask
// for the sources currently in use, while the worked example does not; none of them brings
// attachments of its own or limits the answer to given sources.
TEST(QuickActions, EachActionCarriesItsTaskDisplayTextAndSources)
{
    // The expected tasks are spelled out through AITask, which shows what the short factories
    // stand for: multipleChoice() is five questions of kind "mcq", practice(10) is ten of kind
    // "mixed", and explaining a slide uses the same task as explaining a selection.
    const struct
    {
        const char *name;
        QuickActionRequest request;
        AITask task;
        QString display;
        bool includeCurrent;
    } cases[] = {
        {"summarise", QuickActionRequest::summariseSlide(), AITask::summariseSlide(),
            QStringLiteral("Summarise this slide"), true},
        {"explain slide", QuickActionRequest::explainSlide(), AITask::explainSelection(),
            QStringLiteral("Explain this slide"), true},
        {"practice 10", QuickActionRequest::practice(10), AITask::practice(10, QStringLiteral("mixed")),
            QStringLiteral("Practice: 10 questions"), true},
        {"mcq", QuickActionRequest::multipleChoice(), AITask::practice(5, QStringLiteral("mcq")),
            QStringLiteral("Practice: 5 multiple-choice"), true},
        {"flashcards", QuickActionRequest::flashcards(), AITask::flashcards(5), QStringLiteral("5 flashcards"), true},
        {"translate", QuickActionRequest::translate(QStringLiteral("\u4e2d\u6587")),
            AITask::translate(QStringLiteral("\u4e2d\u6587")), QStringLiteral("Translate this slide into \u4e2d\u6587"),
            true},
        {"worked example", QuickActionRequest::workedExample(), AITask::workedExample(),
            QStringLiteral("Give a worked example"), false},
    };
    // Compared field by field and not as whole requests, so a failure tells which part of which
    // action is off.
    for (const auto &c : cases) {
        EXPECT_EQ(c.request.task, c.task) << c.name;
        EXPECT_EQ(c.request.displayText, c.display) << c.name;
        EXPECT_TRUE(c.request.attachments.isEmpty()) << c.name;
        EXPECT_EQ(c.request.includeCurrentSources, c.includeCurrent) << c.name;
        EXPECT_FALSE(c.request.onlyGivenSources) << c.name;
    }
}

// The quoted text is limited to 60 characters as a reader counts them, not 60 UTF-16 units. A cut
// by units could split an emoji or strip an accent from its letter.
TEST(QuickActions, ExplainSelectionQuotesSixtyUserPerceivedCharacters)
{
    // Three emoji held together by two zero-width joiners: 2 + 1 + 2 + 1 + 2 = 8 UTF-16 units that
    // are read as one character.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // A plain e followed by a combining acute accent, two units for one character.
    const QString accented = QStringLiteral("e\u0301");
    // In "long", 59 a's and "bcdef" make 64 characters, so the quote ends after b. In "emoji at
    // the cut" the family is the 60th character and is kept whole, giving 67 units. A single
    // letter with a million accents counts as one character and is quoted in full. In the last
    // case 30 + 29 characters come before the e, which is the 60th and keeps all its 5000 accents,
    // while the z is dropped.
    const struct
    {
        const char *name;
        QString selection;
        QString quoted;
    } cases[] = {
        {"short", QStringLiteral("Heaps"), QStringLiteral("Heaps")},
        {"long", QString(59, u'a') + QStringLiteral("bcdef"), QString(59, u'a') + u'b'},
        {"emoji at the cut", QString(59, u'a') + family + QStringLiteral("zz"), QString(59, u'a') + family},
        {"combining mark at the cut", QString(59, u'a') + accented + u'z', QString(59, u'a') + accented},
        {"a megabyte", QString(1'000'000, u'q'), QString(60, u'q')},
        {"a megabyte of one cluster", u'x' + QString(1'000'000, QChar(0x0301)),
            u'x' + QString(1'000'000, QChar(0x0301))},
        {"the last cluster runs past the slice",
            QString(30, u'a') + accented.repeated(29) + u'e' + QString(5000, QChar(0x0301)) + u'z',
            QString(30, u'a') + accented.repeated(29) + u'e' + QString(5000, QChar(0x0301))},
    };
    for (const auto &c : cases) {
        const QuickActionRequest request = QuickActionRequest::explainSelection(c.selection, 4);
        EXPECT_EQ(request.displayText, QStringLiteral("Explain: \u201c") + c.quoted + QStringLiteral("\u201d"))
            << c.name;
        // Only the shown text is shortened. The attachment holds the complete selection and its
        // page, so the model still gets everything the learner marked.
        EXPECT_EQ(request.attachments, QList<SourceAttachment>({SourceAttachment::selection(c.selection, 4)}))
            << c.name;
        EXPECT_EQ(request.task, AITask::explainSelection());
    }
}

// The factory has three outcomes: a request to send, a refusal text to show, or nothing at all.
// Each is one alternative of the variant it returns.
TEST(QuickActions, ExplainFigureNeedsAModelKnownToSeeImages)
{
    const ai::AIProviderCatalogue catalogue;
    const QString refusal = QStringLiteral(
        "\u201cgpt-4o-mini\u201d cannot see images. Choose a model that accepts images, or use \u201cRead page on "
        "this device\u201d and ask about the text.");
    // Not knowing whether the model sees images is treated like a no. An override wins over what
    // the protocol suggests in both directions: the Anthropic protocol alone is enough to send,
    // but not with an override of no, and the OpenAI one sends only once an override says yes.
    const struct
    {
        const char *name;
        ai::AIWireProtocol protocol;
        std::optional<ai::Tri> override;
        bool sends;
    } cases[] = {
        {"unknown", ai::AIWireProtocol::openAIChat, std::nullopt, false},
        {"no", ai::AIWireProtocol::anthropicMessages, ai::Tri::no, false},
        {"overridden yes", ai::AIWireProtocol::openAIChat, ai::Tri::yes, true},
        {"protocol yes", ai::AIWireProtocol::anthropicMessages, std::nullopt, true},
    };
    for (const auto &c : cases) {
        ai::AIConnection model = connection();
        model.wireProtocol = c.protocol;
        // Overrides are stored per model name. The entry goes under the default model, since that
        // is the one the everyday tier uses here and the one the refusal names.
        if (c.override)
            model.capabilityOverrides[model.defaultModel].imageInput = *c.override;
        const auto outcome = QuickActionRequest::explainFigure(6, model, ai::AIModelTier::everyday, catalogue);
        if (c.sends) {
            // Must be an ASSERT: std::get throws when the variant holds another alternative, so
            // the test has to stop before reaching it.
            ASSERT_TRUE(std::holds_alternative<QuickActionRequest>(outcome)) << c.name;
            const auto &request = std::get<QuickActionRequest>(outcome);
            EXPECT_EQ(request.task, AITask::explainFigure());
            EXPECT_EQ(request.displayText, QStringLiteral("Explain the figure on page 6"));
            EXPECT_EQ(request.attachments, QList<SourceAttachment>({SourceAttachment::pageImage(6)}));
            // In contrast to the slide actions, the page image is meant to go alone, without the
            // sources in the tray.
            EXPECT_TRUE(request.onlyGivenSources);
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(outcome)) << c.name;
            EXPECT_EQ(std::get<QString>(outcome), refusal) << c.name;
        }
    }
    // Without a page or without a connection there is neither something to send nor a model to
    // refuse, so the result is empty and no message is due.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        QuickActionRequest::explainFigure(std::nullopt, connection(), ai::AIModelTier::everyday, catalogue)));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(
        QuickActionRequest::explainFigure(3, std::nullopt, ai::AIModelTier::everyday, catalogue)));
}

namespace {

// Settles first because a rebuild discards old chips through deleteLater; without that, chips of
// the previous state would still be listed. The names come in child order, so comparing the list
// also checks the order of the chips. A chip scrolled out of sight still counts as visible here.
QStringList chipNames(QWidget *window)
{
    settle();
    QStringList names;
    for (auto *chip : window->findChildren<ai::panel::PanelButton *>()) {
        if (chip->isVisibleTo(window))
            names.append(chip->objectName());
    }
    return names;
}

} // namespace

// One row is taken through several states while it is on screen, so this also covers the rebuild
// between states and not just a freshly made row.
TEST(QuickActionsRow, TheRowFollowsComponentSelectionAndConversation)
{
    auto *row = new QuickActionsRow;
    Host host(row, 440);
    QuickActionsRow::State state;
    // Without a PDF the slide actions have nothing to work on, and without an answer there is
    // nothing to give an example for, so the row is empty. An answer with text then brings back
    // the example chip alone.
    state.isPDF = false;
    row->setState(state);
    EXPECT_TRUE(chipNames(host.window()).isEmpty());
    state.hasAnswerWithText = true;
    row->setState(state);
    EXPECT_EQ(chipNames(host.window()), QStringList({QStringLiteral("ai-quick-example")}));

    // With a PDF open the seven slide actions come first and the example chip stays last.
    state.isPDF = true;
    row->setState(state);
    EXPECT_EQ(chipNames(host.window()),
        QStringList({QStringLiteral("ai-quick-summarise"), QStringLiteral("ai-quick-explain"),
            QStringLiteral("ai-quick-figure"), QStringLiteral("ai-quick-practice"), QStringLiteral("ai-quick-range"),
            QStringLiteral("ai-quick-deck"), QStringLiteral("ai-quick-translate"),
            QStringLiteral("ai-quick-example")}));
    // A selection replaces "explain" with "explain selection"; the two are not shown side by side.
    state.selection = study::StudySelection {QStringLiteral("A heap is a tree."), 3};
    row->setState(state);
    QSignalSpy requested(row, &QuickActionsRow::requested);
    auto *explain = host.find<ai::panel::PanelButton>(QStringLiteral("ai-quick-explain-selection"));
    ASSERT_NE(explain, nullptr);
    // find() has settled by now, so a null result means the old chip is really gone and not just
    // waiting for deletion.
    EXPECT_FALSE(host.find(QStringLiteral("ai-quick-explain")));
    QTest::mouseClick(explain, Qt::LeftButton);
    ASSERT_EQ(requested.count(), 1);
    // The request must carry the text and the page of the selection in the state, here page 3.
    EXPECT_EQ(requested.at(0).at(0).value<QuickActionRequest>(),
        QuickActionRequest::explainSelection(QStringLiteral("A heap is a tree."), 3));
}

// When sending is not possible, chips that act at once are disabled. The two chips that open a
// menu stay enabled, so the learner can still see what is on offer, and the rule is applied to the
// items inside instead.
TEST(QuickActionsRow, ChipsAndMenuItemsFollowTheSendRuleButMenusStillOpen)
{
    auto *row = new QuickActionsRow;
    Host host(row, 440);
    QuickActionsRow::State state;
    state.hasAnswerWithText = true;
    state.canSend = false;
    row->setState(state);
    for (const char *name : {"ai-quick-summarise", "ai-quick-explain", "ai-quick-figure", "ai-quick-range",
             "ai-quick-deck", "ai-quick-example"})
        EXPECT_FALSE(host.find(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_TRUE(host.find(QStringLiteral("ai-quick-practice"))->isEnabled());
    EXPECT_TRUE(host.find(QStringLiteral("ai-quick-translate"))->isEnabled());
    for (QAction *item : row->practiceMenu()->actions() + row->translateMenu()->actions())
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();

    state.canSend = true;
    row->setState(state);
    EXPECT_TRUE(host.find(QStringLiteral("ai-quick-figure"))->isEnabled());
    QSignalSpy requested(row, &QuickActionsRow::requested);
    QStringList titles;
    // Triggering goes through each item in menu order and works only because canSend is true by
    // now: a disabled QAction ignores trigger(). Five items therefore give five requests, and
    // number 3 is the French one.
    for (QAction *item : row->translateMenu()->actions()) {
        titles.append(item->text());
        item->trigger();
    }
    EXPECT_EQ(titles,
        QStringList({QStringLiteral("&English"), QStringLiteral("&\u4e2d\u6587"), QStringLiteral("&Deutsch"),
            QStringLiteral("&Fran\u00e7ais"), QStringLiteral("E&spa\u00f1ol")}));
    ASSERT_EQ(requested.count(), 5);
    // The ampersand in the title only marks the menu key. The language handed to the task must be
    // the bare name.
    EXPECT_EQ(
        requested.at(3).at(0).value<QuickActionRequest>().task, AITask::translate(QStringLiteral("Fran\u00e7ais")));
    // Positions in the practice menu matter here: the item at index 2 asks for ten questions, and
    // indexes 3 and 4 are the multiple-choice set and the flashcards.
    row->practiceMenu()->actions().at(2)->trigger();
    EXPECT_EQ(requested.last().at(0).value<QuickActionRequest>(), QuickActionRequest::practice(10));
    EXPECT_EQ(row->practiceMenu()->actions().size(), 5);

    // Figure, range and deck do not send a finished request; each reports through a signal of its
    // own. They are pressed with Return to show that they work from the keyboard.
    QSignalSpy figure(row, &QuickActionsRow::explainFigureRequested);
    QSignalSpy range(row, &QuickActionsRow::rangeRequested);
    QSignalSpy deck(row, &QuickActionsRow::deckPlanRequested);
    for (const char *name : {"ai-quick-figure", "ai-quick-range", "ai-quick-deck"}) {
        auto *chip = host.find<QAbstractButton>(QString::fromLatin1(name));
        chip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chip, Qt::Key_Return);
    }
    EXPECT_EQ(figure.count() + range.count() + deck.count(), 3);
}

// Qt only moves to an item whose mnemonic another item of the menu shares, so a shared key
// would never choose it.
TEST(QuickActionsRow, EveryMenuItemHasAKeyOfItsOwn)
{
    auto *row = new QuickActionsRow;
    Host host(row, 440);
    QuickActionsRow::State state;
    state.isPDF = true;
    state.canSend = true;
    row->setState(state);
    for (QMenu *menu : {row->practiceMenu(), row->translateMenu()}) {
        // Starts empty for each menu, as a key has to be unique only among the items that are open
        // together.
        QStringList keys;
        for (QAction *item : menu->actions()) {
            const QString key = QKeySequence::mnemonic(item->text()).toString();
            EXPECT_FALSE(key.isEmpty()) << item->text().toStdString();
            EXPECT_FALSE(keys.contains(key)) << item->text().toStdString();
            keys.append(key);
        }
    }
    EXPECT_EQ(row->practiceMenu()->actions().at(3)->text(), QStringLiteral("5 &multiple-choice"));
    EXPECT_EQ(row->practiceMenu()->actions().at(4)->text(), QStringLiteral("5 &flashcards"));

    // In the open menus, the keys choose: M the multiple-choice set, S the Spanish translation.
    QSignalSpy requested(row, &QuickActionsRow::requested);
    const std::pair<QMenu *, Qt::Key> presses[] = {{row->practiceMenu(), Qt::Key_M}, {row->translateMenu(), Qt::Key_S}};
    for (const auto &press : presses) {
        QMenu *menu = press.first;
        // popup() returns immediately, so the test can go on to press a key; exec() would wait for
        // a choice that never comes.
        menu->popup(host.window()->mapToGlobal(QPoint(0, 0)));
        // A key sent before the menu is on screen could get lost, so the press waits for the
        // window to be exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::keyClick(menu, press.second);
        // Choosing an item closes the menu. Waiting for that keeps the second menu from opening
        // over the first, and a key that chose nothing ends here as a failure after ten seconds.
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 10'000));
    }
    ASSERT_EQ(requested.count(), 2);
    EXPECT_EQ(requested.at(0).at(0).value<QuickActionRequest>(), QuickActionRequest::multipleChoice());
    EXPECT_EQ(requested.at(1).at(0).value<QuickActionRequest>(),
        QuickActionRequest::translate(QStringLiteral("Espa\u00f1ol")));
}

// Uses the panel's narrow width, at which the eight chips do not fit side by side and the last one
// starts out of sight.
TEST(QuickActionsRow, AChipReachedWithTabScrollsIntoView)
{
    auto *row = new QuickActionsRow;
    Host host(row, 360);
    QuickActionsRow::State state;
    state.hasAnswerWithText = true;
    row->setState(state);
    // Tab moves the focus only in the active window. The host does not report whether activation
    // worked, so this test asks again and stops if it did not.
    host.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.window()));
    auto *scroll = row->findChild<QScrollArea *>();
    // Makes sure there is something to scroll. If all chips fitted, the last one would be in view
    // anyway and the checks below would prove nothing.
    ASSERT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    auto *last = host.find<QWidget>(QStringLiteral("ai-quick-example"));
    host.find<QWidget>(QStringLiteral("ai-quick-summarise"))->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(scroll->horizontalScrollBar()->value(), 0);
    // From the first of eight chips to the last takes seven presses. The limit ends the loop if
    // the focus goes elsewhere, and the ASSERT below then reports it.
    for (int i = 0; i < 7 && !last->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(last->hasFocus());
    settle();
    const QRect shown(-row->findChild<QWidget *>()->pos(), scroll->viewport()->size());
    // Taken in the coordinates of the scrolled content, so it does not change with the scroll
    // position and can be compared with the visible slice.
    const QRect chip(last->mapTo(scroll->widget(), QPoint(0, 0)), last->size());
    EXPECT_GT(scroll->horizontalScrollBar()->value(), 0);
    // The visible slice starts at the scroll bar's value and is as large as the viewport. With a
    // viewport 336 wide scrolled to 400 it spans x 400 to 735, and the whole chip has to lie
    // inside it, not just an edge.
    EXPECT_TRUE(QRect(QPoint(scroll->horizontalScrollBar()->value(), 0), scroll->viewport()->size()).contains(chip))
        << chip.x() << " " << shown.x();
}

// Stars in the format switch bold and italic on; stars, tags and placeholders inside the values
// are only text. That matters because names and hosts are typed in by the user and must not be
// able to change how a sentence looks.
TEST(EmphasisText, MarksOfTheFormatEmphasiseAndValuesStayLiteral)
{
    const QFont font = ui::VarnelTheme::font(ui::TextStyle::Callout);
    // The second value contains "%@" itself. If values were put in one after another by searching
    // the growing text, the third could land inside it; the expected result shows "h*st%@"
    // untouched and the 3 in its own place.
    const rendering::RichText text = ai::panel::emphasisedText(QStringLiteral("Sent to **%@** at *%@*, %lld times."),
        {QStringLiteral("**Lab** <b>x</b> *"), QStringLiteral("h*st%@"), QStringLiteral("3")}, font, Qt::black);
    EXPECT_EQ(text.plainText(), QStringLiteral("Sent to **Lab** <b>x</b> * at h*st%@, 3 times."));
    // The pieces are "Sent to ", the bold name, " at ", the italic host and ", 3 times.". The
    // number has no marks around it, so it joins the plain text that surrounds it.
    ASSERT_EQ(text.pieces().size(), 5);
    EXPECT_EQ(text.pieces()[1].text, QStringLiteral("**Lab** <b>x</b> *"));
    EXPECT_EQ(text.pieces()[1].format.fontWeight(), QFont::Bold);
    EXPECT_FALSE(text.pieces()[1].format.fontItalic());
    EXPECT_EQ(text.pieces()[3].text, QStringLiteral("h*st%@"));
    EXPECT_TRUE(text.pieces()[3].format.fontItalic());
    // The bold of the name must end at its closing marks and not run on to the end of the
    // sentence.
    EXPECT_NE(text.pieces()[4].format.fontWeight(), QFont::Bold);
}

namespace {

// Reads the text after the emphasis has been applied. The format's own marks are gone by then, so
// any star still in the result came from a name or a host.
QString cardText(ConsentCard *card)
{
    return card->findChild<rendering::MathTextView *>(QStringLiteral("ai-consent-text"))->richText().plainText();
}

// nullopt leaves the preset without a policy address, while a string is taken over unchecked, so
// deciding whether it is a usable link is left to the card.
ai::AIProviderPreset presetWithPolicy(const std::optional<QString> &privacy)
{
    ai::AIProviderPreset preset;
    preset.id = QStringLiteral("custom");
    preset.links.privacy = privacy;
    return preset;
}

} // namespace

TEST(ConsentCard, EachNeedShowsItsTextWithNamesAndHostsLiteral)
{
    // An address without a host stands whole in the texts, stars and all.
    ai::AIConnection lab
        = connection(QStringLiteral("**Lab** <b>GPU</b>"), ai::EndpointKind::cloud, QStringLiteral("llm:**a*b**"));
    // The name and the address are full of marks that would turn bold or become tags if they were
    // interpreted, so the expected texts repeat them character by character. A change of
    // destination offers three answers, the other needs two.
    const struct
    {
        AIConsentNeed need;
        QString text;
        QStringList buttons;
    } cases[] = {
        {AIConsentNeed::destination(lab.id),
            QStringLiteral(
                "Messages and the course material you attach are sent to **Lab** <b>GPU</b> at llm:**a*b**, "
                "using your own account there. The provider handles them under its own terms and may "
                "charge you. Varnel does not receive them. Sources are listed under Using: before you send."),
            {QStringLiteral("ai-consent-continue"), QStringLiteral("ai-consent-not-now")}},
        {AIConsentNeed::destinationChange(lab.id, 12, 3),
            QStringLiteral(
                "Switch to \u201c**Lab** <b>GPU</b>\u201d (llm:**a*b**)? This conversation has 12 messages and "
                "3 attached sources."),
            {QStringLiteral("ai-consent-continue-here"), QStringLiteral("ai-consent-new"),
                QStringLiteral("ai-consent-cancel")}},
        {AIConsentNeed::images(lab.id),
            QStringLiteral(
                "Page images will be sent to **Lab** <b>GPU</b>, because this page has little readable text."),
            {QStringLiteral("ai-consent-continue"), QStringLiteral("ai-consent-not-now")}},
        {AIConsentNeed::note(lab.id), QStringLiteral("Your note for this Lernit will be sent to **Lab** <b>GPU</b>."),
            {QStringLiteral("ai-consent-continue"), QStringLiteral("ai-consent-not-now")}},
    };
    for (const auto &c : cases) {
        auto *card = new ConsentCard(c.need, lab, std::nullopt);
        Host host(card, 440, ui::NamedColor::VCanvas);
        EXPECT_EQ(cardText(card), c.text);
        for (const QString &button : c.buttons)
            EXPECT_TRUE(host.shows(button)) << button.toStdString();
        // No preset was given, so there is no address a policy link could lead to, whatever the
        // need.
        EXPECT_FALSE(host.shows(QStringLiteral("ai-consent-policy")));
    }
    // Only the button texts are compared here. They repeat the connection's name, which has to
    // stay literal on a button as well.
    auto *change = new ConsentCard(AIConsentNeed::destinationChange(lab.id, 1, 0), lab, std::nullopt);
    Host host(change, 440);
    EXPECT_EQ(host.find<QAbstractButton>(QStringLiteral("ai-consent-continue-here"))->text(),
        QStringLiteral("Continue here \u2014 send this conversation to **Lab** <b>GPU</b>"));
    EXPECT_EQ(host.find<QAbstractButton>(QStringLiteral("ai-consent-new"))->text(),
        QStringLiteral("Start a new conversation with **Lab** <b>GPU</b>"));
}

TEST(ConsentCard, OnlyALocalNetworkServerIsWarnedAboutAndAHostlessUrlStandsWhole)
{
    // The warning depends on the endpoint kind and not on the scheme: the loopback server also
    // uses plain http, but its traffic stays on the machine. A normal address is shortened to its
    // host, without port or path, while the socket address has no host and is shown whole.
    const struct
    {
        ai::EndpointKind kind;
        QString url;
        bool warned;
        QString shownHost;
    } cases[] = {
        {ai::EndpointKind::localNetwork, QStringLiteral("http://192.168.1.20:8080/v1"), true,
            QStringLiteral("192.168.1.20")},
        {ai::EndpointKind::localLoopback, QStringLiteral("http://127.0.0.1:11434/v1"), false,
            QStringLiteral("127.0.0.1")},
        {ai::EndpointKind::cloud, QStringLiteral("unix:/run/llm.sock"), false, QStringLiteral("unix:/run/llm.sock")},
    };
    for (const auto &c : cases) {
        const ai::AIConnection server = connection(QStringLiteral("Box"), c.kind, c.url);
        auto *card = new ConsentCard(AIConsentNeed::destination(server.id), server, std::nullopt);
        Host host(card, 440, ui::NamedColor::VCanvas);
        EXPECT_EQ(host.shows(QStringLiteral("ai-consent-unencrypted")), c.warned) << c.url.toStdString();
        EXPECT_TRUE(cardText(card).contains(QStringLiteral(" at ") + c.shownHost + QStringLiteral(", using")))
            << cardText(card).toStdString();
    }
}

TEST(ConsentCard, ThePolicyLinkShowsOnlyForAWebAddressWithAHost)
{
    const struct
    {
        std::optional<QString> privacy;
        bool shown;
    } cases[] = {
        {std::nullopt, false},
        {QStringLiteral("not a url"), false},
        {QStringLiteral("ftp://example.org/privacy"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("https://"), false},
        {QStringLiteral("https://example.org/privacy"), true},
        {QStringLiteral("http://example.org/p?q=1"), true},
    };
    std::optional<QUrl> opened;
    // Replaces the opener for the whole process, so that the click is recorded and no browser
    // starts. The lambda refers to the local variable above and must not outlive this test, which
    // is why the previous opener is put back at the end.
    const ui::ExternalUrlOpener previous = ui::setExternalUrlOpener([&opened](const QUrl &url) { opened = url; });
    const ai::AIConnection provider = connection();
    for (const auto &c : cases) {
        auto *card = new ConsentCard(AIConsentNeed::destination(provider.id), provider, presetWithPolicy(c.privacy));
        Host host(card, 440, ui::NamedColor::VCanvas);
        EXPECT_EQ(host.shows(QStringLiteral("ai-consent-policy")), c.shown)
            << c.privacy.value_or(u"none"_qs).toStdString();
        if (c.shown) {
            auto *link = host.find<QAbstractButton>(QStringLiteral("ai-consent-policy"));
            EXPECT_EQ(link->text(), QStringLiteral("Provider's data policy"));
            QTest::mouseClick(link, Qt::LeftButton);
            // The variable is not cleared between cases, yet an old value cannot pass for a new
            // one, because the two addresses that show a link differ.
            EXPECT_EQ(opened, QUrl(*c.privacy));
        }
    }
    // The images card never carries the link.
    auto *images = new ConsentCard(
        AIConsentNeed::images(provider.id), provider, presetWithPolicy(QStringLiteral("https://example.org/privacy")));
    Host host(images, 440);
    EXPECT_FALSE(host.shows(QStringLiteral("ai-consent-policy")));
    ui::setExternalUrlOpener(previous);
}

// The same "continue" button records a different consent depending on the need, so the table
// checks needs and buttons in combination. "Not now" and "cancel" both come out as Dismiss.
TEST(ConsentCard, ButtonsReportTheLearnersAnswer)
{
    const ai::AIConnection provider = connection();
    const struct
    {
        AIConsentNeed need;
        const char *button;
        ConsentCard::Answer answer;
    } cases[] = {
        {AIConsentNeed::destination(provider.id), "ai-consent-continue", ConsentCard::Answer::RecordDestination},
        {AIConsentNeed::destination(provider.id), "ai-consent-not-now", ConsentCard::Answer::Dismiss},
        {AIConsentNeed::images(provider.id), "ai-consent-continue", ConsentCard::Answer::RecordImages},
        {AIConsentNeed::note(provider.id), "ai-consent-continue", ConsentCard::Answer::RecordNote},
        {AIConsentNeed::destinationChange(provider.id, 2, 1), "ai-consent-continue-here",
            ConsentCard::Answer::ContinueHere},
        {AIConsentNeed::destinationChange(provider.id, 2, 1), "ai-consent-new",
            ConsentCard::Answer::StartNewConversation},
        {AIConsentNeed::destinationChange(provider.id, 2, 1), "ai-consent-cancel", ConsentCard::Answer::Dismiss},
    };
    for (const auto &c : cases) {
        auto *card = new ConsentCard(c.need, provider, std::nullopt);
        Host host(card, 440, ui::NamedColor::VCanvas);
        // Has to be connected before the key press, or the answer would be missed.
        QSignalSpy answered(card, &ConsentCard::answered);
        auto *button = host.find<QAbstractButton>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        // Reached with Tab and pressed with Return, as a keyboard user does.
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Return);
        // The button shows itself pressed for a moment before it clicks.
        if (answered.isEmpty())
            answered.wait(2000);
        // Exactly one answer is expected; a second signal from the same press would be as wrong as
        // none.
        ASSERT_EQ(answered.count(), 1) << c.button;
        EXPECT_EQ(answered.at(0).at(0).value<ConsentCard::Answer>(), c.answer) << c.button;
    }
}

// visibleNeed takes the held need, a lookup from id to connection and the active connection. The
// held need comes first, the active connection's missing consent second, and without either no
// card is shown.
TEST(ConsentCard, TheShownCardIsTheHeldOneElseTheActiveConnectionsDestination)
{
    ai::AIConnection held = connection(QStringLiteral("Held"));
    ai::AIConnection active = connection(QStringLiteral("Active"));
    // Builds a lookup over a fixed list. The inner lambda copies the list, since the parameter is
    // gone by the time the lookup is called. Leaving a connection out of the list plays the part
    // of one that was deleted.
    const auto lookupWith = [](QList<ai::AIConnection> list) {
        return [list](const QUuid &id) -> std::optional<ai::AIConnection> {
            for (const ai::AIConnection &c : list) {
                if (c.id == id)
                    return c;
            }
            return std::nullopt;
        };
    };
    const AIConsentNeed note = AIConsentNeed::note(held.id);

    // Both connections lack consent here, so the result shows that the held need wins and brings
    // its own connection along, not the active one.
    auto shown = ConsentCard::visibleNeed(note, lookupWith({held, active}), active);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->need, note);
    EXPECT_EQ(shown->connection.name, QStringLiteral("Held"));

    // The held need's connection is gone: the active connection's destination check answers.
    shown = ConsentCard::visibleNeed(note, lookupWith({active}), active);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->need, AIConsentNeed::destination(active.id));

    // "Not now" drops the held need, yet an active connection without consent keeps its card.
    shown = ConsentCard::visibleNeed(std::nullopt, lookupWith({active}), active);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->need.kind(), AIConsentNeed::Case::destination);

    // Consent is tied to the host it was given for. With a matching host and a time of acceptance
    // the card disappears.
    active.consent.host = active.host();
    active.consent.acceptedAt = QDateTime::currentDateTimeUtc();
    EXPECT_FALSE(ConsentCard::visibleNeed(std::nullopt, lookupWith({active}), active));
    // Consent for another host (the address changed since) no longer covers it.
    active.consent.host = QStringLiteral("old.example.org");
    EXPECT_TRUE(ConsentCard::visibleNeed(std::nullopt, lookupWith({active}), active));
    // With no held need and no active connection there is nobody to ask consent for.
    EXPECT_FALSE(ConsentCard::visibleNeed(std::nullopt, lookupWith({}), std::nullopt));
}

// Guards against a button that asks for slightly less room than its text needs and then shortens a
// name that should have fitted. The names range from one narrow letter to several words, as
// rounding differs with the text and the font size.
TEST(PanelButton, ANameThatFitsItsLimitIsDrawnWholeAtTheButtonsOwnSize)
{
    ai::panel::PanelButton::Look look;
    look.symbolPoints = 11;
    look.horizontalPadding = 10;
    look.symbolAfterText = true;
    look.maximumTextWidth = 160;
    // 300 wide letters are far beyond the limit of 160 at each of the tested sizes, so this name
    // has to be shortened.
    const QString longName(300, QLatin1Char('W'));
    for (const QString &name : {QStringLiteral("OpenAI"), QStringLiteral("Anthropic"), QStringLiteral("Lab server 2"),
             QStringLiteral("Ollama (local)"), QStringLiteral("i"), longName}) {
        for (const int points : {13, 14, 17}) {
            ai::panel::PanelButton button(
                QStringLiteral("chevron.down"), name, ui::VarnelTheme::font(points, QFont::DemiBold), look);
            // There is no layout to give the button a size, so it gets exactly the one it asks
            // for. That makes the test one of the size hint itself.
            button.resize(button.sizeHint());
            if (name == longName) {
                EXPECT_TRUE(button.shownText().endsWith(QChar(0x2026))) << points;
                // The limit applies to the text alone. Padding on both sides, the symbol and 6
                // more come on top: 160 + 20 + 11 + 6 = 197.
                EXPECT_LE(button.width(), 160 + 2 * 10 + 11 + 6);
            } else {
                EXPECT_EQ(button.shownText(), name) << name.toStdString() << " at " << points;
            }
        }
    }
}
