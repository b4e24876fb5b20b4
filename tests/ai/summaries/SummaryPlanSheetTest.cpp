// The plan sheet through its widgets over real decks read by the real extractor, the real runner
// and stores: the range and its resets, what clears a plan, the estimate lines, consent, the
// large-job question, refusal, skipping and reading unreadable pages on this device, a deck that
// shrinks while the sheet is open, and the keys.

#include "PlanSheetFixture.h"
#include "ai/grounding/TextRecognizer.h"
#include "ai/grounding/TokenEstimate.h"
#include "ai/summaries/SummaryPlanning.h"
#include "support/MissingPeer.h"
#include "ui/views/AlertDialog.h"

using namespace plansheet_test;
using ai::summaries::SummaryPlanSheet;

namespace {

class PlanSheet : public PlanSheetFixture
{
};

// Whether recognition can read the decks' English. Only English is loaded to find out: loading
// every language the recognizer reads, Chinese among them, took longer than the case itself.
bool englishRecognitionPresent()
{
    ai::grounding::TextRecognizer::Settings english;
    english.languages = {QStringLiteral("eng")};
    // Only English was asked about, so an answer that is not empty can only mean that English is
    // there.
    return !ai::grounding::TextRecognizer::languagesPresent(english).isEmpty();
}

TEST_F(PlanSheet, TheRangeStartsAsTheWholeDeckOnEveryOpening)
{
    // A page count that is missing or zero still has to give a usable range, so the limit expected
    // for both is 1.
    struct Case
    {
        std::optional<qint64> pageCount;
        int limit;
    };
    for (const Case &c : {Case {std::nullopt, 1}, Case {0, 1}, Case {1, 1}, Case {2, 2}, Case {40, 40}}) {
        // The document has three pages in each case; the range must follow the count the context
        // reports, even when that is 40.
        open(lightDeck(3));
        m_deck->context->setPageCount(c.pageCount);
        SummaryPlanSheet *sheet = present();
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Summarise deck"));
        EXPECT_EQ(text(QStringLiteral("ai-deck-title")), QStringLiteral("Summarise deck"));
        EXPECT_EQ(sheet->start(), 1);
        EXPECT_EQ(sheet->end(), c.limit);
        EXPECT_EQ(child<QSpinBox>(QStringLiteral("ai-deck-to"))->maximum(), c.limit);
        EXPECT_EQ(text(QStringLiteral("ai-deck-from-label")), QStringLiteral("From page 1"));
        EXPECT_EQ(text(QStringLiteral("ai-deck-to-label")), QStringLiteral("To page %1").arg(c.limit));
        sheet->reject();
        // The closed sheet is deleted later, from the event loop. Waiting for that keeps the next
        // case from replacing the deck under a sheet that still exists.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_sheet; }));
    }

    // A sheet shown again proposes the whole deck again.
    open(lightDeck(40));
    SummaryPlanSheet *sheet = present();
    // The same sheet object is shown a second time below, so it must not delete itself in between.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    stepTo(5, 12);
    EXPECT_EQ(text(QStringLiteral("ai-deck-to-label")), QStringLiteral("To page 12"));
    sheet->hide();
    // Showing the sheet is what resets the range: the 5 to 12 chosen above must not survive it.
    sheet->show();
    EXPECT_EQ(sheet->start(), 1);
    EXPECT_EQ(sheet->end(), 40);
}

TEST_F(PlanSheet, StartStaysAtOrBelowEndAndEveryChangeClearsThePlan)
{
    open(lightDeck(40));
    // With consent already given the button reads "Start"; without it the label would be "Agree
    // and start".
    SummaryPlanSheet *sheet = present({.consented = true});
    EXPECT_FALSE(startButton()->isEnabled());
    EXPECT_EQ(startButton()->text(), QStringLiteral("Start"));
    ASSERT_TRUE(prepare());
    EXPECT_EQ(sheet->plan()->job.pages, summary_test::pageRange(1, 40));
    EXPECT_TRUE(startButton()->isEnabled());
    // The prepare button and a current plan exclude each other: it hides once a plan is there and
    // returns when a change clears the plan.
    EXPECT_FALSE(shown(QStringLiteral("ai-deck-prepare")));

    // Only the last page changes, from 40 to 30. That is enough to drop the plan, which would
    // otherwise start a job for pages no longer selected.
    stepTo(1, 30);
    EXPECT_FALSE(sheet->plan());
    EXPECT_TRUE(shown(QStringLiteral("ai-deck-prepare")));
    EXPECT_FALSE(startButton()->isEnabled());

    // Raising the first page past the last moves the last along; the last can never go below it.
    child<QSpinBox>(QStringLiteral("ai-deck-from"))->setValue(35);
    EXPECT_EQ(sheet->start(), 35);
    EXPECT_EQ(sheet->end(), 35);
    // The lower bound of the second box follows the first box, which is what keeps the range from
    // being reversed by typing.
    EXPECT_EQ(child<QSpinBox>(QStringLiteral("ai-deck-to"))->minimum(), 35);
    ASSERT_TRUE(prepare());
    EXPECT_EQ(sheet->plan()->job.pages, summary_test::pageRange(35, 35));

    // The style shown is the style the job runs with: switching it asks for a new plan.
    QTest::mouseClick(child<QPushButton>(QStringLiteral("ai-deck-style-detailed")), Qt::LeftButton);
    EXPECT_EQ(sheet->style(), ai::practice::SummaryStyle::detailed);
    EXPECT_FALSE(sheet->plan());
    // The range is still page 35 alone, so the new plan differs from the last one in its style
    // only.
    ASSERT_TRUE(prepare());
    EXPECT_EQ(sheet->plan()->job.style, ai::practice::SummaryStyle::detailed);
}

TEST_F(PlanSheet, TheEstimateLinesAndTheCostOnlyWithBothPrices)
{
    struct Case
    {
        std::optional<double> input;
        std::optional<double> output;
    };
    // The four cases cover no price, each price alone and both together; a cost worked out from
    // one price would leave out half of the bill.
    for (const Case &c : {Case {}, Case {2.5, std::nullopt}, Case {std::nullopt, 10.0}, Case {2.5, 10.0}}) {
        open(lightDeck(30));
        // Drops the connection of the case before, so that its prices do not carry over into this
        // one.
        m_connection = {};
        SummaryPlanSheet *sheet = present({.inputPrice = c.input, .outputPrice = c.output});
        ASSERT_TRUE(prepare());
        const ai::summaries::SummaryJob &job = sheet->plan()->job;
        ASSERT_EQ(job.batches.size(), 2);
        // The two batches take one request each and the final summary takes the third.
        EXPECT_EQ(text(QStringLiteral("ai-deck-estimate-pages")), QStringLiteral("30 pages \u00B7 3 requests"));
        EXPECT_EQ(text(QStringLiteral("ai-deck-estimate-tokens")),
            ai::grounding::formatTokenEstimate(job.estimatedInputTokens) + QStringLiteral(" input tokens, ")
                + ai::grounding::formatTokenEstimate(job.estimatedOutputTokens)
                + QStringLiteral(" output tokens on quick-model (estimate)"));
        // The expected text above is built with the same formatter as the sheet's, so it could not
        // show a missing approximation sign; this line checks the sign on its own.
        EXPECT_TRUE(text(QStringLiteral("ai-deck-estimate-tokens")).startsWith(QStringLiteral("\u2248 ")));
        EXPECT_EQ(text(QStringLiteral("ai-deck-estimate-sent-to")),
            QStringLiteral("Sent to Lab server (models.example.org)."));
        EXPECT_FALSE(shown(QStringLiteral("ai-deck-estimate-refusal")));
        const bool priced = c.input && c.output;
        EXPECT_EQ(shown(QStringLiteral("ai-deck-estimate-cost")), priced);
        if (priced) {
            // Prices are per million tokens. The 2,300 output tokens of 30 concise pages, for
            // example, cost 2,300 / 1,000,000 * 10, or 0.023 dollars, which is why the line shows
            // three decimals.
            const double cost = job.estimatedInputTokens / 1e6 * 2.5 + job.estimatedOutputTokens / 1e6 * 10.0;
            EXPECT_EQ(text(QStringLiteral("ai-deck-estimate-cost")),
                QStringLiteral("\u2248 $") + QString::asprintf("%.3f", cost)
                    + QStringLiteral(" estimated \u2014 your provider's bill is authoritative"));
        }
        sheet->reject();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_sheet; }));
    }
}

TEST_F(PlanSheet, ConsentIsAskedForOnceAndRecordedOnStart)
{
    open(lightDeck(4));
    SummaryPlanSheet *sheet = present();
    // The consent text is there as soon as the sheet opens, before anything is planned or sent.
    EXPECT_TRUE(shown(QStringLiteral("ai-deck-consent")));
    EXPECT_EQ(text(QStringLiteral("ai-deck-consent")),
        QStringLiteral("The pages you selected are sent to Lab server at models.example.org, using your own account "
                       "there. The provider handles them under its own terms and may charge you. Varnel does not "
                       "receive them."));
    EXPECT_EQ(startButton()->text(), QStringLiteral("Agree and start"));
    ASSERT_TRUE(prepare());
    // Taken as a copy, because the sheet and its plan are gone by the time the running job is
    // compared with it.
    const ai::summaries::SummaryJob planned = sheet->plan()->job;
    // The spy has to exist before the click, since the sheet finishes during the click and not
    // later.
    QSignalSpy closed(sheet, &QDialog::finished);
    QTest::mouseClick(startButton(), Qt::LeftButton);

    // A small job starts at once and the sheet closes; the consent is the store's now.
    EXPECT_EQ(closed.count(), 1);
    // Consent is recorded for a host, so the check asks whether it covers this one and not merely
    // whether some consent exists.
    EXPECT_TRUE(
        m_services->connections().connection(m_connection.id)->consent.covers(QStringLiteral("models.example.org")));
    ASSERT_TRUE(runner().job());
    // The same id shows that the job running is the very one the learner was shown, not one
    // planned afresh on Start.
    EXPECT_EQ(runner().job()->id, planned.id);
    EXPECT_TRUE(runner().isRunning());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_sheet; }));

    // The next opening no longer asks.
    SummaryPlanSheet *again = present();
    // present() is called without asking for consent to be preset, so the text can be missing only
    // because the store remembers the first start.
    EXPECT_FALSE(shown(QStringLiteral("ai-deck-consent")));
    EXPECT_EQ(again->findChild<QPushButton *>(QStringLiteral("ai-deck-start"))->text(), QStringLiteral("Start"));
    // While the runner runs that job, a second one cannot be started from here.
    ASSERT_TRUE(prepare());
    // A plan is ready here, so the running job alone holds the button back.
    EXPECT_FALSE(startButton()->isEnabled());
    runner().pause();
    // Pausing must reach the open sheet by itself: the button comes back without a new plan or
    // another change to the form.
    EXPECT_TRUE(startButton()->isEnabled());
}

TEST_F(PlanSheet, LargeJobsAskOnceMoreAndTooLargeOnesAreRefused)
{
    // On an 8k window a heavy page fills a batch: 9 pages are 9 batches, 2 group reduces and the
    // final request, the count that the limit and the question are decided on.
    open(heavyDeck(60));
    SummaryPlanSheet *sheet = present({.contextWindow = 8192});
    stepTo(1, 9);
    ASSERT_TRUE(prepare());
    ASSERT_EQ(sheet->plan()->job.batches.size(), 9);
    EXPECT_EQ(text(QStringLiteral("ai-deck-estimate-pages")), QStringLiteral("9 pages \u00B7 12 requests"));
    // Twelve requests stay within the 20 that need no further question.
    EXPECT_FALSE(sheet->plan()->needsSecondConfirmation);

    // All 60: 69 requests, above the limit of 60.
    stepTo(1, 60);
    ASSERT_TRUE(prepare());
    // 60 batches need 8 group reduces, since groups hold up to 8 batches, and 1 final request: 60
    // + 8 + 1 = 69.
    EXPECT_EQ(text(QStringLiteral("ai-deck-estimate-pages")), QStringLiteral("60 pages \u00B7 69 requests"));
    EXPECT_TRUE(shown(QStringLiteral("ai-deck-estimate-refusal")));
    EXPECT_EQ(text(QStringLiteral("ai-deck-estimate-refusal")),
        QStringLiteral("This would need 69 requests, more than the limit of 60. Choose a smaller page range."));
    EXPECT_EQ(
        child<ui::ClampedText>(QStringLiteral("ai-deck-estimate-refusal"))->color(), ui::NamedColor::VWarningText);
    // A refused plan still exists and shows its numbers, so the button has to look at the refusal
    // and not only at whether there is a plan.
    EXPECT_FALSE(startButton()->isEnabled());

    // 20 pages: 24 requests, allowed after a second question.
    stepTo(1, 20);
    ASSERT_TRUE(prepare());
    // 20 batches, 3 group reduces and the final request make 24, which lies between the question
    // above 20 and the refusal above 60.
    ASSERT_TRUE(sheet->plan()->needsSecondConfirmation);
    ASSERT_FALSE(sheet->plan()->refused);
    QTest::mouseClick(startButton(), Qt::LeftButton);
    // The question opens during the click, so it can be fetched without waiting. The runner must
    // not have a job until it is answered.
    ui::AlertDialog *question = sheet->largeJobDialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), QStringLiteral("This is a large job"));
    EXPECT_EQ(question->message(),
        QStringLiteral("24 requests and ") + ai::grounding::formatTokenEstimate(sheet->plan()->job.estimatedInputTokens)
            + QStringLiteral(" input tokens on Lab server. Your provider will charge for this."));
    EXPECT_EQ(question->confirmButton()->text(), QStringLiteral("Start anyway"));
    // The consent was recorded on Start and stays when the learner steps back.
    EXPECT_TRUE(
        m_services->connections().connection(m_connection.id)->consent.covers(QStringLiteral("models.example.org")));
    question->reject();
    // Stepping back starts nothing and leaves the sheet open with its plan, so the next click on
    // Start asks again without a new preparation.
    EXPECT_FALSE(runner().job());
    EXPECT_TRUE(m_sheet);

    QTest::mouseClick(startButton(), Qt::LeftButton);
    ASSERT_NE(sheet->largeJobDialog(), nullptr);
    QTest::mouseClick(sheet->largeJobDialog()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(runner().job());
    // The job covers the 20 pages of the last plan and nothing from the two ranges prepared before
    // it.
    EXPECT_EQ(runner().job()->pages, summary_test::pageRange(1, 20));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_sheet; }));
}

TEST_F(PlanSheet, UnreadablePagesAreSkippedOnlyWhenTheLearnerSaysSo)
{
    for (const bool skip : {false, true}) {
        // In the second pass the job started by the first one would still be running and would
        // keep Start disabled.
        runner().pause();
        open(lightDeck(8, {3, 6}));
        SummaryPlanSheet *sheet = present({.consented = true});
        // Nothing is known about the pages until they have been read, so the notice waits for the
        // first plan.
        EXPECT_FALSE(shown(QStringLiteral("ai-deck-unreadable")));
        ASSERT_TRUE(prepare());
        EXPECT_EQ(sheet->plan()->unreadablePages, QList<int>({3, 6}));
        EXPECT_TRUE(shown(QStringLiteral("ai-deck-unreadable")));
        EXPECT_EQ(text(QStringLiteral("ai-deck-unreadable-text")),
            QStringLiteral("2 pages have no readable text and this model cannot see images."));
        if (skip) {
            auto *box = child<QCheckBox>(QStringLiteral("ai-deck-skip"));
            // A check box reacts only over its indicator and label, so the click goes near the
            // left edge; the middle of a wide box could miss both.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        }
        EXPECT_EQ(sheet->skipUnreadable(), skip);
        // Start works in both passes: unreadable pages do not block the job, whether or not the
        // learner chose to skip them.
        QTest::mouseClick(startButton(), Qt::LeftButton);
        ASSERT_TRUE(runner().job());
        // The coverage kept in the job records the choice. Without the tick no page may be marked
        // as skipped by the learner, even though pages 3 and 6 are just as unreadable.
        EXPECT_EQ(runner().job()->pagesWith(ai::summaries::PageCoverage::skippedByLearner),
            skip ? QList<int>({3, 6}) : QList<int>());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_sheet; }));
    }
}

TEST_F(PlanSheet, ReadingOnTheDeviceShowsProgressThenPlansAgain)
{
    if (!englishRecognitionPresent())
        VARNEL_MISSING_PEER("no Tesseract language data (tesseract-ocr-eng)");
    m_deck = pictureOfTextDeck();
    SummaryPlanSheet *sheet = present({.consented = true});
    ASSERT_TRUE(prepare());
    ASSERT_EQ(sheet->plan()->unreadablePages, QList<int>({2}));
    // Kept so that the plan made after the reading can be told from this one.
    const auto firstPlan = sheet->plan();

    auto *read = child<QPushButton>(QStringLiteral("ai-deck-ocr"));
    EXPECT_EQ(read->text(), QStringLiteral("Read them on this device (OCR)"));
    QTest::mouseClick(read, Qt::LeftButton);
    // The progress text is in place as soon as the click returns. It names the page in the deck
    // first and then its position among the pages to read.
    EXPECT_EQ(read->text(), QStringLiteral("Reading page 2 (1 of 1)\u2026"));
    EXPECT_FALSE(read->isEnabled());
    // The plan stays until the new one arrives.
    EXPECT_EQ(sheet->plan(), firstPlan);

    // The reading can be over before the new planning has begun, and then neither flag is set;
    // comparing the plans closes that gap. The long limit leaves time for recognition.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !sheet->ocrProgress() && !sheet->isPlanning() && sheet->plan() != firstPlan; }, 60'000));
    EXPECT_TRUE(sheet->plan()->unreadablePages.isEmpty());
    EXPECT_FALSE(shown(QStringLiteral("ai-deck-unreadable")));
    // The deck's own extractor must now return the recognised text, since that is what the next
    // plan and the job read.
    const auto recognised = m_deck->extractor()->extract(2);
    ASSERT_TRUE(recognised);
    // Recognition may get the case of a letter wrong, so the word is compared without regard to
    // case.
    EXPECT_TRUE(recognised->text.contains(QStringLiteral("Chlorophyll"), Qt::CaseInsensitive))
        << recognised->text.toStdString();
}

TEST_F(PlanSheet, PagesThatCannotBeReadStayUnreadableInTheNewPlan)
{
    if (!englishRecognitionPresent())
        VARNEL_MISSING_PEER("no Tesseract language data (tesseract-ocr-eng)");
    // Blank pages: nothing in the text layer, nothing for recognition to find.
    open(lightDeck(6, {}, {2, 5}));
    SummaryPlanSheet *sheet = present({.consented = true});
    ASSERT_TRUE(prepare());
    ASSERT_EQ(sheet->plan()->unreadablePages, QList<int>({2, 5}));
    const auto firstPlan = sheet->plan();
    auto *read = child<QPushButton>(QStringLiteral("ai-deck-ocr"));
    QStringList seen;
    // The second plan finds the same unreadable pages as the first, so its content is a poor sign
    // that planning ran again; the handler notes the planning while it happens.
    bool plannedAgain = false;
    QObject::connect(sheet, &SummaryPlanSheet::stateChanged, sheet, [&] {
        // The signal can arrive several times with the same progress text, so each text is kept
        // once and in order of appearance.
        if (sheet->ocrProgress() && !seen.contains(*sheet->ocrProgress()))
            seen << *sheet->ocrProgress();
        plannedAgain = plannedAgain || sheet->isPlanning();
    });
    QTest::mouseClick(read, Qt::LeftButton);
    EXPECT_FALSE(read->isEnabled());
    // Without plannedAgain the wait could end between the last page read and the start of the new
    // planning, while the old plan is still shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return plannedAgain && !sheet->ocrProgress() && !sheet->isPlanning(); }, 60'000));
    ASSERT_TRUE(sheet->plan());
    EXPECT_EQ(seen,
        QStringList(
            {QStringLiteral("Reading page 2 (1 of 2)\u2026"), QStringLiteral("Reading page 5 (2 of 2)\u2026")}));
    EXPECT_EQ(sheet->plan()->unreadablePages, QList<int>({2, 5}));
    // A reading that found nothing still gives the button back, with its first label, so the
    // learner can try again.
    EXPECT_TRUE(read->isEnabled());
    EXPECT_EQ(read->text(), QStringLiteral("Read them on this device (OCR)"));
}

TEST_F(PlanSheet, ADeckThatShrinksWhileOpenKeepsTheRangeInsideIt)
{
    open(lightDeck(40));
    SummaryPlanSheet *sheet = present();
    stepTo(30, 38);
    // A plan has to exist before the deck changes, or the check that it is cleared would prove
    // nothing.
    ASSERT_TRUE(prepare());

    // The viewer now shows a 12-page deck.
    auto smaller = context_test::openStudyDeck(
        lightDeck(12), QStringLiteral("Sorting"), QStringLiteral("ffeeddccbbaa99887766554433221100"));
    m_deck->context->setDocument(smaller->deck.document, QStringLiteral("ffeeddccbbaa99887766554433221100"));
    // The new document and its page count reach the context in two separate steps, and the sheet
    // is checked after both.
    m_deck->context->setPageCount(12);
    EXPECT_FALSE(sheet->plan());
    EXPECT_EQ(sheet->end(), 12);
    // Both ends, 30 and 38, lie past page 12, so each is pulled down to 12. The range shrinks to
    // the last page and does not go back to the whole deck.
    EXPECT_EQ(sheet->start(), 12);
    EXPECT_EQ(child<QSpinBox>(QStringLiteral("ai-deck-from"))->maximum(), 12);
    EXPECT_EQ(text(QStringLiteral("ai-deck-to-label")), QStringLiteral("To page 12"));
    ASSERT_TRUE(prepare());
    EXPECT_EQ(sheet->plan()->job.pages, QList<int>({12}));

    // Only the count drops (the viewer learns it late): the range follows it too.
    m_deck->context->setPageCount(1);
    EXPECT_EQ(sheet->start(), 1);
    EXPECT_EQ(sheet->end(), 1);
    // The plan covered page 12, which no longer exists once the count is 1.
    EXPECT_FALSE(sheet->plan());

    // The viewer closes: nothing is planned and nothing breaks.
    ASSERT_TRUE(prepare());
    // Only the context is destroyed; the sheet stays open and outlives it, so it has to notice the
    // loss and drop the plan that came from it.
    m_deck->context.reset();
    EXPECT_FALSE(sheet->plan());
    // With no context to read from, preparing ends without a plan, and the form stays as it was
    // before planning.
    EXPECT_FALSE(prepare());
    EXPECT_TRUE(shown(QStringLiteral("ai-deck-prepare")));
    EXPECT_FALSE(startButton()->isEnabled());
}

TEST_F(PlanSheet, APlanForARangeNoLongerShownIsDropped)
{
    open(lightDeck(40));
    SummaryPlanSheet *sheet = present();
    // The button is clicked directly because prepare() waits for the plan, and the range has to
    // change while the planning is still under way.
    QTest::mouseClick(child<QPushButton>(QStringLiteral("ai-deck-prepare")), Qt::LeftButton);
    ASSERT_TRUE(sheet->isPlanning());
    EXPECT_TRUE(shown(QStringLiteral("ai-deck-planning")));
    // The planning in progress was asked for pages 1 to 40, so its result no longer fits the form
    // when it arrives.
    stepTo(1, 10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isPlanning(); }, 30'000));
    // The late result is discarded and no new planning starts by itself; the learner has to
    // prepare again for pages 1 to 10.
    EXPECT_FALSE(sheet->plan());
    EXPECT_TRUE(shown(QStringLiteral("ai-deck-prepare")));
}

TEST_F(PlanSheet, ReturnPreparesThenStartsAndEscapeCloses)
{
    open(lightDeck(5));
    SummaryPlanSheet *sheet = present({.consented = true});
    // The key goes to a number box and not to the sheet, so Return has to work while the learner
    // is still in a field. With no plan yet, it prepares one.
    QTest::keyClick(child<QSpinBox>(QStringLiteral("ai-deck-to")), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isPlanning() && sheet->plan(); }, 30'000));
    QSignalSpy finished(sheet, &QDialog::finished);
    // The same key now finds a plan and starts it. Consent is given and five pages are a small
    // job, so nothing more is asked and the sheet finishes at once.
    QTest::keyClick(child<QSpinBox>(QStringLiteral("ai-deck-from")), Qt::Key_Return);
    EXPECT_EQ(finished.count(), 1);
    ASSERT_TRUE(runner().job());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_sheet; }));

    // Stops the job started above before another sheet is opened on the same runner.
    runner().pause();
    SummaryPlanSheet *other = present();
    QSignalSpy rejected(other, &QDialog::rejected);
    QTest::keyClick(other, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1);
}

TEST_F(PlanSheet, TabWalksTheFormTopToBottomThenTheBar)
{
    open(lightDeck(5));
    SummaryPlanSheet *sheet = present();
    // Qt reports a focus widget only for the active window, so without this the walk below would
    // have nothing to send its keys to.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    // The focused control as the learner sees it (a stepper's text field stands for the stepper).
    const auto focused = [] {
        QWidget *widget = QApplication::focusWidget();
        // Climbs from an inner widget to the nearest parent whose name has the sheet's prefix, and
        // gives an empty name if there is none.
        while (widget && !widget->objectName().startsWith(QStringLiteral("ai-deck-")))
            widget = widget->parentWidget();
        return widget ? widget->objectName() : QString();
    };
    QStringList order {focused()};
    // The opening focus is the first entry and five Tabs add five more. The last one has to land
    // on the first control again, which shows that the walk is a closed ring.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << focused();
    }
    // The style picker is one stop (arrows move between its segments); Start is left out while it
    // cannot be pressed.
    EXPECT_EQ(order,
        QStringList({QStringLiteral("ai-deck-style-concise"), QStringLiteral("ai-deck-from"),
            QStringLiteral("ai-deck-to"), QStringLiteral("ai-deck-prepare"), QStringLiteral("ai-deck-cancel"),
            QStringLiteral("ai-deck-style-concise")}));
}

} // namespace
