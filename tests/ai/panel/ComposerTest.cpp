// The composer through its widget: the send rule in its order, the offline banner, Send and Stop,
// the question field's keys and growth, and the tier row.

#include "PanelPartsFixture.h"
#include "ai/panel/AIComposer.h"
#include "ai/panel/PanelButton.h"
#include "ai/panel/QuickActionsRow.h"
#include "ai/panel/SegmentedPicker.h"
#include "ai/panel/SourceTray.h"
#include "ui/SymbolTable.h"
#include "ui/views/ClampedText.h"

#include <QPlainTextEdit>
#include <QSignalSpy>

#include <gtest/gtest.h>

using ai::EndpointKind;
using ai::panel::AIComposer;
using ai::panel::SendConditions;
using namespace panelparts;

// Checks the composer at two levels. The free functions that decide sending, the offline banner
// and the model names are called with hand-made values, and the widget is then driven by state,
// text, clicks and keys. State and question are set separately: setState brings the connection and
// its conditions, setQuestion the text, and whether Send is enabled depends on both. Results are
// read from signal spies and from child widgets looked up by object name, so those names are part
// of what the tests fix.
TEST(ComposerRules, SendFollowsTheRulesInTheirOrder)
{
    // Rows are chosen so that one condition decides the result. "answer in flight" differs from
    // "online cloud" only in busy, and "summary running" is an offline loopback that would send
    // without the summary, as the "offline loopback" row shows.
    const struct
    {
        const char *name;
        std::optional<EndpointKind> connection;
        bool busy, summaryRunning, online, expected;
    } cases[] = {
        {"no connection, online", std::nullopt, false, false, true, false},
        {"answer in flight", EndpointKind::cloud, true, false, true, false},
        {"summary running", EndpointKind::localLoopback, false, true, false, false},
        {"online cloud", EndpointKind::cloud, false, false, true, true},
        {"offline cloud", EndpointKind::cloud, false, false, false, false},
        {"offline loopback", EndpointKind::localLoopback, false, false, false, true},
        {"offline local network", EndpointKind::localNetwork, false, false, false, true},
    };
    for (const auto &c : cases) {
        SendConditions conditions;
        // Without a connection the field keeps its empty default, which is the state the first row
        // needs.
        if (c.connection)
            conditions.connection = connection(QStringLiteral("A"), *c.connection);
        conditions.busy = c.busy;
        conditions.summaryRunning = c.summaryRunning;
        conditions.online = c.online;
        EXPECT_EQ(ai::panel::canSend(conditions), c.expected) << c.name;
        // The banner does not look at busy or summaryRunning. Of the four offline rows only
        // "offline cloud" expects it, since the others use a loopback or local network connection.
        EXPECT_EQ(ai::panel::showsOfflineBanner(conditions),
            !c.online && c.connection && *c.connection == EndpointKind::cloud)
            << c.name;
    }
}

// A name made only of whitespace counts as missing, so "  \n" falls back to the default model. A
// name that is set is trimmed, but the default comes back untouched: " base " keeps its spaces
// while " small " becomes "small".
TEST(ComposerRules, ModelNamesAreTrimmedAndFallBackToTheDefault)
{
    ai::AIConnection c = connection();
    c.defaultModel = QStringLiteral(" base ");
    c.everydayModel = QStringLiteral("  \n");
    c.complexModel = QStringLiteral("\t big-model \n");
    EXPECT_EQ(ai::panel::everydayModelName(c), QStringLiteral(" base "));
    EXPECT_EQ(ai::panel::complexModelName(c), QStringLiteral("big-model"));
    c.everydayModel = QStringLiteral(" small ");
    EXPECT_EQ(ai::panel::everydayModelName(c), QStringLiteral("small"));
}

namespace {

struct ComposerHost
{
    // The comma expression applies the state before Host receives the widget, so the composer is
    // hosted already in the state under test and not in its default one.
    explicit ComposerHost(const AIComposer::State &state, int width = 440)
        : composer(new AIComposer), host((composer->setState(state), composer), width)
    { }

    QPlainTextEdit *field() const { return host.find<QPlainTextEdit>(QStringLiteral("ai-composer")); }
    ai::panel::PanelButton *send() const { return host.find<ai::panel::PanelButton>(QStringLiteral("ai-send")); }
    ai::panel::PanelButton *stop() const { return host.find<ai::panel::PanelButton>(QStringLiteral("ai-stop")); }

    // Must stay declared before host: members are initialised in declaration order, and the
    // initialiser of host uses this pointer.
    AIComposer *composer;
    Host host;
};

// Fills in only the connection. Tests that expect Send to be enabled rely on SendConditions
// starting out online, not busy and without a running summary.
AIComposer::State onlineState(EndpointKind kind = EndpointKind::cloud)
{
    AIComposer::State state;
    state.send.connection = connection(QStringLiteral("Course GPT"), kind);
    return state;
}

} // namespace

TEST(Composer, SendIsOffForBlankTextAndHandsOverTheQuestionAsTyped)
{
    ComposerHost h(onlineState());
    QSignalSpy sent(h.composer, &AIComposer::sendRequested);
    EXPECT_FALSE(h.send()->isEnabled());
    // Spaces, tabs and line breaks alone must count as no question, just like the empty field
    // above.
    h.composer->setQuestion(QStringLiteral("  \n\t \n"));
    EXPECT_FALSE(h.send()->isEnabled());
    QTest::mouseClick(h.send(), Qt::LeftButton);
    EXPECT_EQ(sent.count(), 0);

    // The blank check must not alter the text: the leading spaces and the final line break have to
    // arrive in the signal unchanged.
    h.composer->setQuestion(QStringLiteral("  Why n \u2212 1?\n"));
    EXPECT_TRUE(h.send()->isEnabled());
    EXPECT_EQ(h.send()->accessibleName(), QStringLiteral("Send to Course GPT"));
    QTest::mouseClick(h.send(), Qt::LeftButton);
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(sent.at(0).at(0).toString(), QStringLiteral("  Why n \u2212 1?\n"));
}

TEST(Composer, OfflineShowsTheBannerOnlyForACloudConnection)
{
    const struct
    {
        EndpointKind kind;
        bool banner;
    } cases[]
        = {{EndpointKind::cloud, true}, {EndpointKind::localLoopback, false}, {EndpointKind::localNetwork, false}};
    for (const auto &c : cases) {
        AIComposer::State state = onlineState(c.kind);
        state.send.online = false;
        ComposerHost h(state);
        // A question is needed here, because a blank field would keep Send off for each kind and
        // hide the effect of being offline.
        h.composer->setQuestion(QStringLiteral("What is a heap?"));
        EXPECT_EQ(h.host.shows(QStringLiteral("ai-offline-banner")), c.banner) << int(c.kind);
        EXPECT_EQ(h.send()->isEnabled(), !c.banner) << int(c.kind);
    }
    // With no connection there is nothing that could be offline, so no banner appears. The
    // accessible name then ends after "Send to " because there is no connection name to add.
    AIComposer::State noConnection;
    noConnection.send.online = false;
    ComposerHost none(noConnection);
    EXPECT_FALSE(none.host.shows(QStringLiteral("ai-offline-banner")));
    EXPECT_EQ(none.send()->accessibleName(), QStringLiteral("Send to "));
}

TEST(Composer, StopReplacesSendWhileBusyAndIsNeverDisabled)
{
    AIComposer::State state = onlineState();
    state.send.busy = true;
    ComposerHost h(state);
    EXPECT_TRUE(h.host.shows(QStringLiteral("ai-stop")));
    EXPECT_FALSE(h.host.shows(QStringLiteral("ai-send")));
    EXPECT_TRUE(h.stop()->isEnabled());
    EXPECT_EQ(h.stop()->accessibleName(), QStringLiteral("Stop"));
    QSignalSpy stopped(h.composer, &AIComposer::stopRequested);
    // The next question can be typed meanwhile.
    h.field()->setFocus();
    // Being busy blocks sending, not typing, so the field has to accept keys while Stop is shown.
    QTest::keyClicks(h.field(), QStringLiteral("next"));
    EXPECT_EQ(h.composer->question(), QStringLiteral("next"));
    // Stop must also work from the keyboard: Return on the button gives exactly one stop request.
    h.stop()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(h.stop(), Qt::Key_Return);
    EXPECT_EQ(stopped.count(), 1);

    // A running deck summary without an answer in flight: Send shows, but stays off.
    state.send.busy = false;
    state.send.summaryRunning = true;
    // The same composer gets a second state, so this also checks that Send comes back in place
    // after Stop.
    h.composer->setState(state);
    EXPECT_TRUE(h.host.shows(QStringLiteral("ai-send")));
    EXPECT_FALSE(h.send()->isEnabled());
}

TEST(Composer, ReturnAddsALineAndTabLeavesTheField)
{
    ComposerHost h(onlineState());
    QSignalSpy sent(h.composer, &AIComposer::sendRequested);
    h.host.window()->activateWindow();
    // Keyboard focus is only real in an active window. Without this wait the hasFocus and
    // focusWidget checks below could fail for reasons unrelated to the composer.
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.host.window()));
    h.field()->setFocus();
    QTest::keyClicks(h.field(), QStringLiteral("first"));
    // Qt reports the main Return key and the keypad Enter as different keys. Each must add a line
    // and neither may send, hence the two line breaks between the words.
    QTest::keyClick(h.field(), Qt::Key_Return);
    QTest::keyClick(h.field(), Qt::Key_Enter);
    QTest::keyClicks(h.field(), QStringLiteral("second"));
    EXPECT_EQ(h.composer->question(), QStringLiteral("first\n\nsecond"));
    EXPECT_EQ(sent.count(), 0);

    // Tab has to move focus instead of inserting a tab character, so the question is compared
    // again. Send can take the focus because the question is not blank; a disabled button would be
    // skipped.
    QTest::keyClick(h.field(), Qt::Key_Tab);
    EXPECT_FALSE(h.field()->hasFocus());
    EXPECT_EQ(h.composer->question(), QStringLiteral("first\n\nsecond"));
    EXPECT_EQ(QApplication::focusWidget(), h.send());
}

TEST(Composer, TheFieldGrowsFromOneLineToFive)
{
    ComposerHost h(onlineState());
    // The height of the empty field is the one-line baseline for the comparisons below.
    const int one = h.field()->height();
    h.composer->setQuestion(QStringLiteral("a\nb\nc"));
    settle();
    const int three = h.field()->height();
    h.composer->setQuestion(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
    settle();
    const int many = h.field()->height();
    // Nine lines and five lines must give the same height, which proves that growth stops at five.
    h.composer->setQuestion(QStringLiteral("1\n2\n3\n4\n5"));
    settle();
    EXPECT_GT(three, one);
    EXPECT_EQ(many, h.field()->height());
    const int line = QFontMetrics(h.field()->font()).lineSpacing();
    // From one line to five is four extra line spacings, with 2 pixels allowed for rounding. With
    // a spacing of 16, the difference may be 62 to 66.
    EXPECT_NEAR(many - one, 4 * line, 2);

    // A long sentence grows the field as its wrapped lines do.
    h.composer->setQuestion(QStringLiteral("Why does the heap property still hold after sift-down moves the root?"));
    settle();
    // The sentence has no line break, so any growth comes from wrapping at the host's width of
    // 440. It must add at least one line yet stay below the five-line limit.
    EXPECT_GE(h.field()->height(), one + line);
    EXPECT_LT(h.field()->height(), many);
}

TEST(Composer, TheTierPickerShowsOnlyForADistinctComplexModel)
{
    // Names are compared after trimming, so "small" and " small\n" are the same model and leave
    // nothing to choose. shownName is read only when the picker is hidden, so the last row leaves
    // it empty.
    const struct
    {
        const char *name;
        std::optional<QString> everyday, complex;
        bool picker;
        const char *shownName;
    } cases[] = {
        {"no complex", std::nullopt, std::nullopt, false, "gpt-4o-mini"},
        {"blank complex", QStringLiteral(" small "), QStringLiteral("  "), false, "small"},
        {"complex equals everyday", QStringLiteral("small"), QStringLiteral(" small\n"), false, "small"},
        {"distinct", std::nullopt, QStringLiteral(" o3 "), true, ""},
    };
    for (const auto &c : cases) {
        AIComposer::State state = onlineState();
        state.send.connection->everydayModel = c.everyday;
        state.send.connection->complexModel = c.complex;
        ComposerHost h(state);
        EXPECT_EQ(h.host.shows(QStringLiteral("ai-tier-picker")), c.picker) << c.name;
        // The picker and the plain model name exclude each other: with a connection, exactly one
        // of them shows.
        EXPECT_EQ(h.host.shows(QStringLiteral("ai-model-name")), !c.picker) << c.name;
        if (c.picker) {
            auto *picker = h.host.find<ai::panel::SegmentedPicker>(QStringLiteral("ai-tier-picker"));
            EXPECT_EQ(picker->options(),
                QStringList({QStringLiteral("Everyday \u00b7 gpt-4o-mini"), QStringLiteral("Complex \u00b7 o3")}));
            EXPECT_EQ(picker->accessibleName(), QStringLiteral("Model"));
            QSignalSpy chosen(h.composer, &AIComposer::tierChosen);
            // The second segment stands for the complex tier, so the order of the options and the
            // tier sent with the signal have to stay in step.
            QTest::mouseClick(picker->findChild<QAbstractButton *>(QStringLiteral("option-1")), Qt::LeftButton);
            ASSERT_EQ(chosen.count(), 1);
            EXPECT_EQ(chosen.at(0).at(0).value<ai::AIModelTier>(), ai::AIModelTier::complex);
        } else {
            EXPECT_EQ(
                h.host.find<ui::ClampedText>(QStringLiteral("ai-model-name"))->text(), QString::fromUtf8(c.shownName))
                << c.name;
        }
    }
    // Without a connection there is no model to name, so both forms of the tier row are hidden.
    ComposerHost none(AIComposer::State {});
    EXPECT_FALSE(none.host.shows(QStringLiteral("ai-tier-picker")));
    EXPECT_FALSE(none.host.shows(QStringLiteral("ai-model-name")));
}

TEST(Composer, PlaceholderFollowsTheComponentType)
{
    AIComposer::State state = onlineState();
    ComposerHost h(state);
    EXPECT_EQ(h.field()->placeholderText(), QStringLiteral("Ask about this slide\u2026"));
    // Changing the state of a live composer must update the placeholder too, not only the state it
    // was first shown with.
    state.componentIsPDF = false;
    h.composer->setState(state);
    EXPECT_EQ(h.field()->placeholderText(), QStringLiteral("Ask a question\u2026"));
}

TEST(PanelSymbols, EverySymbolOfTheBottomAreaAndTheCardsIsDrawn)
{
    // Only the presence of an image is checked, not its look. The name is added to the failure
    // message to show which symbol has no drawing.
    for (const char *name : {"wifi.slash", "stop.circle.fill", "arrow.up.circle.fill", "pin", "pin.fill", "xmark",
             "text.alignleft", "text.magnifyingglass", "lightbulb", "function", "checklist", "doc.on.doc",
             "rectangle.stack", "character.bubble", "pencil.and.list.clipboard", "lock.open"})
        EXPECT_FALSE(ui::symbolImage(QString::fromLatin1(name), 20, Qt::red).isNull()) << name;
}

TEST(Composer, TabWalksTheTrayTheQuickActionsTheFieldAndSend)
{
    auto *composer = new AIComposer;
    auto *tray = new ai::panel::SourceTray;
    auto *quick = new ai::panel::QuickActionsRow;
    composer->setTopRows(nullptr, tray, quick);
    composer->setState(onlineState());
    // Send must be enabled to be a Tab stop, so the walk needs a question that is not blank.
    composer->setQuestion(QStringLiteral("Why?"));
    tray->setSources({ai::grounding::SourceAttachment::note()}, true, false, 3);
    ai::panel::QuickActionsRow::State state;
    state.isPDF = false;
    state.hasAnswerWithText = true;
    quick->setState(state);
    Host host(composer, 440);
    QStringList walked;
    host.find(QStringLiteral("ai-tray-remove"))->setFocus(Qt::TabFocusReason);
    // Three Tab presses visit four widgets. The loop notes the focused widget before each press,
    // and the line after it adds the last stop.
    for (int i = 0; i < 3; ++i) {
        walked.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    walked.append(QApplication::focusWidget()->objectName());
    EXPECT_EQ(walked,
        QStringList({QStringLiteral("ai-tray-remove"), QStringLiteral("ai-quick-example"),
            QStringLiteral("ai-composer"), QStringLiteral("ai-send")}));
}
