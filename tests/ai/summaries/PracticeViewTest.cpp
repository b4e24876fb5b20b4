// The practice view over the real conversation store: what each action records, what each state
// shows, and short answers marked through the real AI client by a provider on the HTTPS test
// server (a verdict, a failure, and no agreement to send).

#include "PracticeViewFixture.h"
#include "ai/summaries/views/CitationChip.h"
#include "ai/summaries/views/PracticeOptionRow.h"
#include "ai/summaries/views/PracticeProgress.h"
#include "ui/SymbolTable.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SymbolButton.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace practiceviewtest;
using ai::summaries::views::CitationChip;
using ai::summaries::views::PracticeOptionRow;
namespace progress = ai::summaries::views::progress;

namespace {

// A missing widget and one that isn't a ClampedText both give an empty string, since qobject_cast
// accepts null. A comparison with real wording then fails instead of crashing.
QString textOf(QWidget *widget)
{
    auto *text = qobject_cast<ui::ClampedText *>(widget);
    return text ? text->text() : QString();
}

// An empty result means either no accessible interface or no value, so a test that expects empty
// can't tell the two apart.
QString accessibleValue(QWidget *widget)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Value) : QString();
}

// The tests act through the widgets, found by object name, and then compare two things: what the
// view shows and what attempt() reads back from the store.
class PracticeViewTest : public PracticeViewFixture
{
protected:
    void SetUp() override
    {
        addConnection(true);
        openConversation();
    }

    // Looked up anew at each call, so it follows the view that show() put up last; a pointer kept
    // across a second show() would not.
    QPushButton *checkButton() const { return find<QPushButton>(QStringLiteral("practice-check")); }
    PracticeOptionRow *option(int position) const
    {
        return find<PracticeOptionRow>(QStringLiteral("practice-option-%1").arg(position));
    }
    // QAbstractButton::click() does nothing on a disabled button, so a click that should have an
    // effect also shows that the button was enabled. A missing button ends this helper but not the
    // test that called it.
    void click(const QString &name) const
    {
        auto *button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        // Lets work queued by the click run before the caller checks the result.
        QApplication::processEvents();
    }
    // Replaces the whole text, as if the field had been cleared first. It needs a short answer
    // question on screen, because the field is used without a null check.
    void type(const QString &text) const
    {
        find<QPlainTextEdit>(QStringLiteral("practice-answer"))->setPlainText(text);
        QApplication::processEvents();
    }
    QString field() const { return find<QPlainTextEdit>(QStringLiteral("practice-answer"))->toPlainText(); }
};

TEST_F(PracticeViewTest, AChoiceIsRecordedCheckedOnTheDeviceAndFinal)
{
    // The three questions give the first one somewhere to go, so the button for the next question
    // can be expected after checking.
    show(practiceSet({choiceItem(QStringLiteral("q1"), 2, QStringLiteral("Think of balance.")),
        choiceItem(QStringLiteral("q2")), shortItem(QStringLiteral("q3"))}));
    EXPECT_EQ(textOf(find(QStringLiteral("practice-counter"))), QStringLiteral("Question 1 of 3"));
    EXPECT_EQ(textOf(find(QStringLiteral("practice-model"))), QStringLiteral("m-practice"));
    EXPECT_FALSE(shows(QStringLiteral("practice-answer")));
    for (int position = 0; position < 4; ++position) {
        ASSERT_NE(option(position), nullptr);
        EXPECT_GE(option(position)->height(), 44);
        // An option that is neither chosen nor marked reports no value to a screen reader.
        EXPECT_EQ(accessibleValue(option(position)), QString());
    }
    // The label is the letter for the position, two spaces and the option's text, so position 0
    // gives A and position 3 gives D.
    EXPECT_EQ(option(0)->label(), QStringLiteral("A  Sorting the pivot first"));
    EXPECT_EQ(option(3)->label(), QStringLiteral("D  Counting keys"));
    // Nothing is chosen yet, so there is nothing to check.
    EXPECT_FALSE(checkButton()->isEnabled());
    EXPECT_FALSE(shows(QStringLiteral("practice-next-question")));

    click(QStringLiteral("practice-hint"));
    EXPECT_TRUE(attempt(QStringLiteral("q1")).revealedHint);
    EXPECT_TRUE(shows(QStringLiteral("practice-hint-text")));
    EXPECT_FALSE(shows(QStringLiteral("practice-hint")));

    // Before checking, a later choice replaces an earlier one: the store ends up with index 1, not
    // 0, and the hint flag set earlier must survive both writes.
    option(0)->click();
    option(1)->click();
    PracticeAttempt expected;
    expected.revealedHint = true;
    expected.chosenIndex = 1;
    EXPECT_EQ(attempt(QStringLiteral("q1")), expected);
    EXPECT_TRUE(option(1)->isSelected());
    EXPECT_FALSE(option(0)->isSelected());
    EXPECT_EQ(accessibleValue(option(1)), QStringLiteral("Selected"));
    ASSERT_TRUE(checkButton()->isEnabled());

    click(QStringLiteral("practice-check"));
    // Index 1 was chosen and index 2 is correct, so checking adds checked and a false verdict to
    // the attempt and leaves its other fields alone.
    expected.checked = true;
    expected.correct = false;
    EXPECT_EQ(attempt(QStringLiteral("q1")), expected);
    // Multiple choice is decided by comparing indexes, so the server must not have seen a single
    // request, even though the connection has agreement to send.
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(textOf(find(QStringLiteral("practice-verdict-text"))), QStringLiteral("Not quite."));
    // Two rows stand out after a wrong choice: the correct one gets the Correct mark, while the
    // chosen one keeps Selected, so the user can compare them.
    EXPECT_EQ(option(2)->mark(), PracticeOptionRow::Mark::Correct);
    EXPECT_EQ(accessibleValue(option(2)), QStringLiteral("Correct answer"));
    EXPECT_EQ(option(1)->mark(), PracticeOptionRow::Mark::Selected);
    EXPECT_TRUE(option(1)->isSelected());
    EXPECT_FALSE(shows(QStringLiteral("practice-check")));
    EXPECT_FALSE(shows(QStringLiteral("practice-show-answer")));
    EXPECT_TRUE(shows(QStringLiteral("practice-next-question")));
    EXPECT_TRUE(shows(QStringLiteral("practice-hint-text")));

    // Final: a tap on another option records nothing.
    option(2)->click();
    EXPECT_EQ(attempt(QStringLiteral("q1")), expected);

    // The attempt lives with the conversation: a new view shows it as it was.
    show(practiceSet({choiceItem(QStringLiteral("q1")), choiceItem(QStringLiteral("q2"))}));
    // This set's q1 is built without the hint, yet the verdict and the choice return, because the
    // attempt is found by message and question ID.
    EXPECT_EQ(textOf(find(QStringLiteral("practice-verdict-text"))), QStringLiteral("Not quite."));
    EXPECT_EQ(option(1)->mark(), PracticeOptionRow::Mark::Selected);
}

TEST_F(PracticeViewTest, ShowingTheAnswerGivesNoVerdictAndChipsOpenTheirMarkers)
{
    show(practiceSet({choiceItem(QStringLiteral("q1")), shortItem(QStringLiteral("q2"))}));
    click(QStringLiteral("practice-show-answer"));
    // checked with correct left unset is how the store tells a shown answer from a checked one;
    // the missing verdict on screen follows from it.
    PracticeAttempt expected;
    expected.checked = true;
    EXPECT_EQ(attempt(QStringLiteral("q1")), expected);
    EXPECT_EQ(option(2)->mark(), PracticeOptionRow::Mark::Correct);
    // Marking the correct row must not make it look chosen: the mark and the selection are
    // separate states.
    EXPECT_FALSE(option(0)->isSelected() || option(1)->isSelected() || option(3)->isSelected());
    EXPECT_FALSE(shows(QStringLiteral("practice-verdict")));
    EXPECT_TRUE(shows(QStringLiteral("practice-explanation")));

    const QList<CitationChip *> chips = find(QStringLiteral("practice-citations"))->findChildren<CitationChip *>();
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips.at(0)->text(), QStringLiteral("(p. 3)"));
    // The page range marker p5-7 is shown with the plural "pp." and an en dash, while a single
    // page gets "p.".
    EXPECT_EQ(chips.at(1)->text(), QStringLiteral("(pp. 5\u20137)"));
    chips.at(0)->click();
    chips.at(1)->click();
    // The chips hand over the raw markers, not the text they show, and in the order of the clicks.
    EXPECT_EQ(opened, QStringList({QStringLiteral("p3"), QStringLiteral("p5-7")}));

    // A short answer shown without checking: the reference answer, and what was typed is not kept.
    click(QStringLiteral("practice-next-question"));
    type(QStringLiteral("halving"));
    click(QStringLiteral("practice-show-answer"));
    // The same expected value serves for q2: its typedAnswer is empty, so this fails if "halving"
    // was saved.
    EXPECT_EQ(attempt(QStringLiteral("q2")), expected);
    EXPECT_EQ(textOf(find(QStringLiteral("practice-reference"))),
        QStringLiteral("Reference answer: Each step halves the range."));
    EXPECT_FALSE(find<QPlainTextEdit>(QStringLiteral("practice-answer"))->isEnabled());
    // The last question, checked: no primary button, and nowhere further to go.
    EXPECT_FALSE(shows(QStringLiteral("practice-next-question")));
    EXPECT_FALSE(shows(QStringLiteral("practice-check")));
    EXPECT_FALSE(find(QStringLiteral("practice-next"))->isEnabled());
    EXPECT_TRUE(find(QStringLiteral("practice-previous"))->isEnabled());
}

// Also covers a question with the optional parts left out: no hint, an empty citation list and no
// model name.
TEST_F(PracticeViewTest, NavigationStopsAtTheEndsAndAOneQuestionSetHasNowhereToGo)
{
    PracticeSet::Item plain = choiceItem(QStringLiteral("q1"));
    plain.citations = QStringList();
    PracticeSet set = practiceSet({plain});
    set.generatedBy.reset();
    show(set);
    EXPECT_FALSE(find(QStringLiteral("practice-previous"))->isEnabled());
    EXPECT_FALSE(find(QStringLiteral("practice-next"))->isEnabled());
    EXPECT_EQ(find(QStringLiteral("practice-previous"))->accessibleName(), QStringLiteral("Previous question"));
    EXPECT_EQ(find(QStringLiteral("practice-next"))->accessibleName(), QStringLiteral("Next question"));
    EXPECT_FALSE(shows(QStringLiteral("practice-model")));
    EXPECT_FALSE(shows(QStringLiteral("practice-hint")));
    option(2)->click();
    click(QStringLiteral("practice-check"));
    EXPECT_EQ(textOf(find(QStringLiteral("practice-verdict-text"))), QStringLiteral("Correct."));
    EXPECT_FALSE(shows(QStringLiteral("practice-next-question")));
    // With no citations the row is not created at all, which is stricter than the hidden state
    // that shows() would accept.
    EXPECT_EQ(find(QStringLiteral("practice-citations")), nullptr);

    show(practiceSet({choiceItem(QStringLiteral("q1")), choiceItem(QStringLiteral("q2"))}));
    EXPECT_FALSE(find(QStringLiteral("practice-previous"))->isEnabled());
    click(QStringLiteral("practice-next"));
    EXPECT_EQ(view->index(), 1);
    EXPECT_EQ(textOf(find(QStringLiteral("practice-counter"))), QStringLiteral("Question 2 of 2"));
    EXPECT_FALSE(find(QStringLiteral("practice-next"))->isEnabled());
    // Called directly because a click on the disabled button would do nothing; this shows that
    // goNext() itself stops at index 1 of a two-question set.
    view->goNext();
    EXPECT_EQ(view->index(), 1);
}

// `typed` is one text for the view: filled from the saved answer when the field appears, and
// emptied by every move, so two short answers in a row show an empty field.
TEST_F(PracticeViewTest, TheAnswerFieldIsFilledOnlyWhenItAppears)
{
    // The attempts are stored before show(), so the view finds them when it first puts up the
    // field. The spaces around the text show that it comes back untrimmed.
    PracticeAttempt saved;
    saved.typedAnswer = QStringLiteral("  it halves  ");
    saved.checked = true;
    store().recordPracticeAttempt(saved, messageID(), QStringLiteral("s1"));
    store().recordPracticeAttempt(saved, messageID(), QStringLiteral("s2"));
    // The order matters: the choice question between s1 and s2 makes the field disappear and come
    // back, while s2 and s3 are neighbours, so the field stays up between them.
    show(practiceSet({shortItem(QStringLiteral("s1")), choiceItem(QStringLiteral("m")), shortItem(QStringLiteral("s2")),
        shortItem(QStringLiteral("s3"))}));
    EXPECT_EQ(field(), saved.typedAnswer);
    EXPECT_FALSE(find(QStringLiteral("practice-answer"))->isEnabled());
    click(QStringLiteral("practice-next"));
    click(QStringLiteral("practice-next"));
    EXPECT_EQ(field(), saved.typedAnswer); // appeared again after the multiple-choice question
    click(QStringLiteral("practice-next"));
    // Moving from s2 to s3 empties the text, and s3 has no attempt, so the field is also open for
    // typing.
    EXPECT_EQ(field(), QString());
    EXPECT_TRUE(find(QStringLiteral("practice-answer"))->isEnabled());
    click(QStringLiteral("practice-previous"));
    EXPECT_EQ(field(), QString()); // s2 has a saved answer, but the field never left the screen

    // Blank answers cannot be checked; one with spaces around it is saved and sent as typed.
    click(QStringLiteral("practice-next"));
    type(QStringLiteral(" \n  "));
    EXPECT_FALSE(checkButton()->isEnabled());
}

// One scripted reply and the verdict that should be read from it.
struct ReplyCase
{
    const char *reply;
    bool correct;
};

TEST_F(PracticeViewTest, AMarkedAnswerIsRecordedWithTheVerdictAndTheReplyAsPlainText)
{
    // The asterisks in the first reply must come through unchanged, and the second contains
    // "correct" without beginning with it, so it must be marked wrong.
    const ReplyCase cases[] = {
        {"Correct: it **halves** the range.", true},
        {"Partly correct. It narrows the range.", false},
    };
    for (const ReplyCase &test : cases) {
        SCOPED_TRACE(test.reply);
        openConversation();
        // Clears what the previous round stored for s1; without it the second round could open on
        // a question that is already checked.
        store().recordPracticeAttempt({}, messageID(), QStringLiteral("s1"));
        provider.script({aitest::eventStream(aitest::chatStream({test.reply}))});
        // The provider's count keeps growing over the rounds, so the test compares with the count
        // before this one.
        const int before = int(provider.count());
        show(practiceSet({shortItem(QStringLiteral("s1"))}));
        type(QStringLiteral(" It halves the range. "));
        click(QStringLiteral("practice-check"));
        // The check returns before the reply is in, so the next lines see the state in between:
        // the answer is stored exactly as typed, but the question is not yet checked.
        EXPECT_TRUE(view->isMarking());
        EXPECT_EQ(checkButton()->text(), QStringLiteral("Checking\u2026"));
        EXPECT_EQ(attempt(QStringLiteral("s1")).typedAnswer, QStringLiteral(" It halves the range. "));
        EXPECT_FALSE(attempt(QStringLiteral("s1")).checked);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !view->isMarking(); }, 20'000));

        ASSERT_EQ(int(provider.count()), before + 1);
        // The spaces at both ends are part of the search, so an answer trimmed before sending
        // would fail here.
        EXPECT_TRUE(QString::fromStdString(provider.received().back().body).contains(u" It halves the range. "));
        PracticeAttempt expected;
        expected.typedAnswer = QStringLiteral(" It halves the range. ");
        expected.checked = true;
        expected.correct = test.correct;
        // The feedback is the whole reply, including the opening words the verdict was read from.
        expected.feedback = QString::fromUtf8(test.reply);
        EXPECT_EQ(attempt(QStringLiteral("s1")), expected);
        EXPECT_EQ(textOf(find(QStringLiteral("practice-verdict-text"))),
            test.correct ? QStringLiteral("Correct.") : QStringLiteral("Not quite."));
        EXPECT_EQ(textOf(find(QStringLiteral("practice-feedback-text"))), QString::fromUtf8(test.reply));
    }
}

// One marking per view: "Checking…" on every unchecked question while it runs, and the verdict
// goes to the question that was checked, not to the one on screen.
TEST_F(PracticeViewTest, TheVerdictGoesToTheQuestionThatWasChecked)
{
    // The server holds this reply back until release("mark"), which gives the test time to move to
    // other questions while the marking runs.
    provider.script({server.held("mark", aitest::eventStream(aitest::chatStream({"Correct, well done."})))});
    show(practiceSet(
        {shortItem(QStringLiteral("s1")), shortItem(QStringLiteral("s2")), choiceItem(QStringLiteral("m"))}));
    type(QStringLiteral("halving"));
    click(QStringLiteral("practice-check"));
    // Waits until the request has reached the server, so the moves below really happen during the
    // marking.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.heldAt("mark") == 1; }, 20'000));
    click(QStringLiteral("practice-next"));
    // s2 now has an answer that could be checked, so the disabled button can be put down to the
    // running marking. The choice on the third question below does the same.
    type(QStringLiteral("something"));
    EXPECT_EQ(checkButton()->text(), QStringLiteral("Checking\u2026"));
    EXPECT_FALSE(checkButton()->isEnabled());
    click(QStringLiteral("practice-next"));
    option(0)->click();
    EXPECT_FALSE(checkButton()->isEnabled());

    server.release("mark");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->isMarking(); }, 20'000));
    EXPECT_TRUE(attempt(QStringLiteral("s1")).checked);
    // Compared with true, because correct can also be unset; a checked question without a verdict
    // would fail here.
    EXPECT_EQ(attempt(QStringLiteral("s1")).correct, true);
    EXPECT_FALSE(attempt(QStringLiteral("s2")).checked);
    EXPECT_EQ(checkButton()->text(), QStringLiteral("Check answer"));
    // The option chosen during the marking was kept, so the button becomes usable as soon as the
    // marking ends, without another click.
    EXPECT_TRUE(checkButton()->isEnabled());
    // An arriving verdict must not pull the user back to the question it belongs to.
    EXPECT_EQ(view->index(), 2);
}

// A failure says nothing about the answer: the question stays unchecked with the answer kept and
// the reason shown, and can be checked again.
TEST_F(PracticeViewTest, AFailedMarkingLeavesTheQuestionUncheckedAndSaysWhy)
{
    // A refused key is answered with status 401, which ends the marking without a reply to read.
    provider.script({server.status(401, R"({"error":{"message":"bad key"}})", {}, "application/json")});
    show(practiceSet({shortItem(QStringLiteral("s1"))}));
    type(QStringLiteral("halving"));
    click(QStringLiteral("practice-check"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->isMarking(); }, 20'000));

    // checked stays false and correct stays unset, so the stored attempt is the same as before the
    // request went out.
    PracticeAttempt expected;
    expected.typedAnswer = QStringLiteral("halving");
    EXPECT_EQ(attempt(QStringLiteral("s1")), expected);
    EXPECT_FALSE(shows(QStringLiteral("practice-feedback")));
    ASSERT_TRUE(shows(QStringLiteral("practice-marking-problem")));
    // Just asks for some wording, so the message can change without breaking this test.
    EXPECT_FALSE(textOf(find(QStringLiteral("practice-marking-problem"))).isEmpty());
    EXPECT_EQ(field(), QStringLiteral("halving"));
    EXPECT_TRUE(checkButton()->isEnabled());

    provider.script({aitest::eventStream(aitest::chatStream({"Not correct."}))});
    click(QStringLiteral("practice-check"));
    // The old problem must be gone once the second check has started, before its reply has been
    // waited for.
    EXPECT_FALSE(shows(QStringLiteral("practice-marking-problem")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->isMarking(); }, 20'000));
    EXPECT_EQ(attempt(QStringLiteral("s1")).correct, false);
    EXPECT_FALSE(shows(QStringLiteral("practice-marking-problem")));
}

TEST_F(PracticeViewTest, WithoutAgreementNothingIsSentAndTheQuestionStaysUnchecked)
{
    // Adds a connection without agreement and opens the conversation again, in the order SetUp
    // uses, so that the view works with this one.
    addConnection(false);
    openConversation();
    // A good reply is ready on purpose: if the answer were sent by mistake, the question would end
    // up checked and the expectations below would fail.
    provider.script({aitest::eventStream(aitest::chatStream({"Correct."}))});
    show(practiceSet({shortItem(QStringLiteral("s1"))}));
    type(QStringLiteral("halving"));
    click(QStringLiteral("practice-check"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->isMarking(); }, 20'000));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(attempt(QStringLiteral("s1")).checked);
    EXPECT_EQ(attempt(QStringLiteral("s1")).typedAnswer, QStringLiteral("halving"));
    // The expected wording comes from the same function that makes the message, so the test pins
    // the reason and not the sentence.
    EXPECT_EQ(textOf(find(QStringLiteral("practice-marking-problem"))),
        ai::conversations::ShortAnswerMarking::notSent(ai::conversations::ShortAnswerMarking::NotSentReason::noConsent)
            .text());
}

// With the connection gone nobody can mark it: the reference answer is what is left.
TEST_F(PracticeViewTest, WithTheConnectionRemovedTheReferenceAnswerIsShown)
{
    // Removed after SetUp has opened the conversation, so the conversation is still there while
    // its connection no longer exists.
    ASSERT_TRUE(services->connections().remove(connection.id).ok());
    show(practiceSet({shortItem(QStringLiteral("s1"))}));
    type(QStringLiteral("halving"));
    click(QStringLiteral("practice-check"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->isMarking(); }, 20'000));
    // The result is like a shown answer, checked without a verdict, except that the typed text is
    // kept because the user did ask for a check.
    PracticeAttempt expected;
    expected.typedAnswer = QStringLiteral("halving");
    expected.checked = true;
    EXPECT_EQ(attempt(QStringLiteral("s1")), expected);
    EXPECT_FALSE(shows(QStringLiteral("practice-verdict")));
    EXPECT_TRUE(shows(QStringLiteral("practice-reference")));
}

// The marking outlives the view and the open conversation: its verdict still goes to the
// question's conversation, on top of the typed answer.
TEST_F(PracticeViewTest, AVerdictArrivingAfterTheViewWentIsKeptWithTheAnswer)
{
    provider.script({server.held("late", aitest::eventStream(aitest::chatStream({"Correct."})))});
    show(practiceSet({shortItem(QStringLiteral("s1"))}));
    type(QStringLiteral("halving"));
    click(QStringLiteral("practice-check"));
    // The request must have arrived before the view is destroyed; otherwise the test might not
    // cover a marking already under way.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.heldAt("late") == 1; }, 20'000));
    view.reset();
    // Opening a second conversation means the verdict can't simply be written to whichever one is
    // open.
    ai::conversations::AIConversation other = conversationtest::conversation(2);
    store().saveConversation(other);
    store().openConversation(other.id);
    server.release("late");
    // There is no view left to ask isMarking(), so the test waits for the detached work itself.
    ASSERT_TRUE(test::waitForDetachedWork());

    // The question's conversation is opened again so that attempt() reads the verdict from there.
    store().openConversation(conversationtest::uuid(1));
    PracticeAttempt expected;
    expected.typedAnswer = QStringLiteral("halving");
    expected.checked = true;
    expected.correct = true;
    expected.feedback = QStringLiteral("Correct.");
    EXPECT_EQ(attempt(QStringLiteral("s1")), expected);
}

// Showing the answer does not cancel a running marking. The attempt is first checked without a
// verdict, then the late reply fills in correct and feedback.
TEST_F(PracticeViewTest, AVerdictArrivingAfterShowAnswerGoesOnTopOfIt)
{
    provider.script({server.held("shown", aitest::eventStream(aitest::chatStream({"Not correct: it halves."})))});
    show(practiceSet({shortItem(QStringLiteral("s1"))}));
    type(QStringLiteral("it doubles"));
    click(QStringLiteral("practice-check"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return server.heldAt("shown") == 1; }, 20'000));
    click(QStringLiteral("practice-show-answer"));
    EXPECT_TRUE(attempt(QStringLiteral("s1")).checked);
    EXPECT_FALSE(shows(QStringLiteral("practice-verdict")));
    server.release("shown");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !view->isMarking(); }, 20'000));
    PracticeAttempt expected;
    // The typed text survives the shown answer because check() had already stored it; shown
    // without a check, it would not be kept.
    expected.typedAnswer = QStringLiteral("it doubles");
    expected.checked = true;
    expected.correct = false;
    expected.feedback = QStringLiteral("Not correct: it halves.");
    EXPECT_EQ(attempt(QStringLiteral("s1")), expected);
    EXPECT_EQ(textOf(find(QStringLiteral("practice-verdict-text"))), QStringLiteral("Not quite."));
}

// symbolImage gives a null image for a name it can't find, which would leave a blank spot in the
// view. A symbol newly used by these views belongs in this list too.
TEST(PracticeSymbols, EverySymbolTheViewsDrawIsBundled)
{
    for (const char *name : {"circle", "largecircle.fill.circle", "checkmark.circle.fill", "lightbulb",
             "checkmark.seal.fill", "xmark.circle", "chevron.left", "chevron.right"})
        EXPECT_FALSE(ui::symbolImage(QLatin1String(name), 20, Qt::black).isNull()) << name;
}

// The test is a plain prefix match that ignores case. It neither trims nor looks for the end of
// the word, so "Correctly put" passes while a leading space or Markdown asterisks make a reply
// count as not correct.
TEST(PracticeProgressTest, OnlyAReplyBeginningWithCorrectIsCorrect)
{
    const std::pair<const char *, bool> cases[] = {{"Correct", true}, {"correct.", true}, {"CoRrEcT, mostly", true},
        {"Correctly put", true}, {"Partly correct", false}, {"Not correct", false}, {"Incorrect", false},
        {"**Correct**", false}, {" Correct", false}};
    for (const auto &[reply, correct] : cases)
        EXPECT_EQ(progress::isCorrectReply(QString::fromUtf8(reply)), correct) << reply;
    // Letters count from A at index 0, so index 5 gives F.
    EXPECT_EQ(progress::optionLetter(5), QChar(u'F'));
}

// An empty reply doesn't begin with "correct", so the prefix rule alone would call the answer
// wrong. It has to come out as a marking problem instead, which leaves the question open to
// another check.
TEST(PracticeProgressTest, AnEmptyReplyIsNoVerdict)
{
    PracticeAttempt attempt;
    attempt.typedAnswer = QStringLiteral("x");
    const auto outcome = progress::markingFinished(attempt, ai::conversations::ShortAnswerMarking::reply(QString()));
    EXPECT_TRUE(std::holds_alternative<progress::MarkingProblem>(outcome));
}

} // namespace
