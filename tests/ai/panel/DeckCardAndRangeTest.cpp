// The deck-summary card (when it shows, its title, bar, coverage, the one control and the cost
// line, each control's request) and the page-range sheet (bounds from the page count, the range
// kept valid, the button texts, the requests, Cancel and Escape) through their widgets.

#include "HeldDeckSummaries.h"
#include "PanelPartsFixture.h"
#include "ai/panel/DeckSummaryCard.h"
#include "ai/panel/PageRangeSheet.h"
#include "ai/panel/SymbolNote.h"
#include "study/viewer/AIStudyContext.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

using ai::panel::DeckSummaryCard;
using ai::panel::DeckSummaryJob;
using ai::panel::PageRangeSheet;
using State = ai::panel::DeckSummaryJob::State;
using namespace panelparts;

namespace {

// Drives the deck-summary card and the page-range sheet as real widgets and checks what they show
// and what they ask for. The card reads its job from a HeldDeckSummaries that a test fills first
// and then changes through publish, so one card can pass through several states, and its buttons
// are judged by the calls recorded there. The sheet takes its bounds from the study's page count
// and answers through signals caught by spies. The tests own the study and pass a bare pointer to
// it, so they can change it, or destroy it, while a widget is still up.
std::unique_ptr<study::AIStudyContext> studyOf(std::optional<qint64> pageCount)
{
    catalogue::LernitComponent component;
    component.id = 7;
    component.type = QStringLiteral("pdf");
    component.title = QStringLiteral("Sorting");
    auto context = std::make_unique<study::AIStudyContext>(study::ComponentStudyContext {}, component);
    context->setPageCount(pageCount);
    return context;
}

// Reads a text by object name whichever widget shows it: a clamped text is tried first, then a
// symbol note, and anything else is taken to be a button. The name must therefore belong to one of
// these three kinds.
QString textOf(const Host &host, const QString &name)
{
    if (auto *text = host.find<ui::ClampedText>(name))
        return text->text();
    if (auto *note = host.find<ai::panel::SymbolNote>(name))
        return note->text();
    return host.find<QAbstractButton>(name)->text();
}

} // namespace

TEST(DeckSummaryCardTest, ShowsWhileRunningPausedOrPartialWithPagesLeft)
{
    // A job and the running flag are separate inputs. Partial jobs show only while pages are left,
    // so 2 of 3 batches with pages left shows Retry, while 3 of 3 with none left hides the card.
    const struct
    {
        const char *name;
        std::optional<DeckSummaryJob> job;
        bool running;
        bool shows;
        const char *control; // nullptr: none
    } cases[] = {
        {"no job", std::nullopt, false, false, nullptr},
        {"planned", deckJob(State::planned, 3, 0, true), false, false, nullptr},
        {"running", deckJob(State::running, 3, 1, true), true, true, "ai-deck-cancel-run"},
        {"reducing", deckJob(State::reducing, 3, 3, false), true, true, "ai-deck-cancel-run"},
        {"paused", deckJob(State::paused, 3, 1, true), false, true, "ai-deck-resume"},
        {"partial, pages left", deckJob(State::partial, 3, 2, true), false, true, "ai-deck-retry"},
        {"partial, all settled", deckJob(State::partial, 3, 3, false), false, false, nullptr},
        {"complete", deckJob(State::complete, 3, 3, false), false, false, nullptr},
        {"failed", deckJob(State::failed, 3, 0, true), false, false, nullptr},
        {"cancelled", deckJob(State::cancelled, 3, 1, true), false, false, nullptr},
        // The running flag comes first: a job the runner still works on offers Cancel only.
        {"partial while running", deckJob(State::partial, 3, 2, true), true, true, "ai-deck-cancel-run"},
    };
    for (const auto &c : cases) {
        HeldDeckSummaries summaries;
        summaries.heldJob = c.job;
        summaries.running = c.running;
        // The static rule and the built widget are checked against the same expectation, so the
        // two cannot drift apart.
        EXPECT_EQ(DeckSummaryCard::shows(summaries), c.shows) << c.name;
        auto *card = new DeckSummaryCard(summaries, nullptr);
        Host host(card, 400, ui::NamedColor::VCanvas);
        EXPECT_EQ(host.shows(QStringLiteral("ai-deck-card")), c.shows) << c.name;
        // A hidden card has no control to look for, and control is nullptr in those rows.
        if (!c.shows)
            continue;
        for (const char *control : {"ai-deck-cancel-run", "ai-deck-resume", "ai-deck-retry"}) {
            // All three controls are checked in each visible case, so a second button showing
            // beside the right one also fails.
            EXPECT_EQ(host.shows(QString::fromLatin1(control)), qstrcmp(control, c.control) == 0)
                << c.name << " " << control;
        }
        // The cost line follows the running flag, not the job's state: "partial while running"
        // shows it, "paused" does not.
        EXPECT_EQ(host.shows(QStringLiteral("ai-deck-cost")), c.running) << c.name;
    }
}

TEST(DeckSummaryCardTest, TitleBarCoverageAndTextsFollowThePublishedState)
{
    HeldDeckSummaries summaries;
    summaries.heldJob = deckJob(State::running, 4, 1, true);
    summaries.running = true;
    auto *card = new DeckSummaryCard(summaries, nullptr);
    Host host(card, 400, ui::NamedColor::VCanvas);
    // No title has been published yet, so the card falls back to its standard one.
    EXPECT_EQ(textOf(host, QStringLiteral("ai-deck-card-title")), QStringLiteral("Deck summary"));
    EXPECT_EQ(host.find<ai::panel::SymbolNote>(QStringLiteral("ai-deck-card-title"))->symbol(),
        QStringLiteral("rectangle.stack"));
    auto *bar = host.find<ui::LinearProgressBar>(QStringLiteral("ai-deck-progress"));
    // The bar counts batches: 1 done out of 4.
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(bar->total(), 4);
    EXPECT_EQ(textOf(host, QStringLiteral("ai-deck-coverage")),
        QStringLiteral("Coverage: 12 pages selected \u00b7 9 summarised"));
    EXPECT_EQ(textOf(host, QStringLiteral("ai-deck-cancel-run")), QStringLiteral("Cancel"));
    EXPECT_EQ(textOf(host, QStringLiteral("ai-deck-cost")),
        QStringLiteral("Requests already sent may still be charged if you cancel."));
    EXPECT_EQ(host.find<ui::ClampedText>(QStringLiteral("ai-deck-cost"))->color(), ui::NamedColor::VInkTertiaryText);

    // publish replaces the job, the title and the running flag together. The bar pointer found
    // earlier is read again afterwards, so the card has to update that bar in place and not build
    // a new one.
    summaries.publish(deckJob(State::reducing, 4, 4, false), QStringLiteral("Writing the summary"), true);
    EXPECT_EQ(textOf(host, QStringLiteral("ai-deck-card-title")), QStringLiteral("Writing the summary"));
    EXPECT_EQ(bar->value(), 4);

    // A job without batches: an empty bar against a total of 1.
    summaries.publish(deckJob(State::paused, 0, 0, true, QStringLiteral("Coverage: 0 pages selected")),
        QStringLiteral("Reading pages \u2014 batch 1 of 1"), false);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(bar->total(), 1);
    // The total of 1 keeps the fraction defined: 0 of 1 is 0.0, where 0 of 0 would have no value.
    EXPECT_EQ(bar->fraction(), 0.0);
    EXPECT_EQ(textOf(host, QStringLiteral("ai-deck-resume")), QStringLiteral("Resume"));
    EXPECT_EQ(host.find(QStringLiteral("ai-deck-resume"))->accessibleDescription(),
        QStringLiteral("Runs only the batches that were not finished"));
    // The job is no longer running, so the warning about charges on cancelling goes away with the
    // Cancel button.
    EXPECT_FALSE(host.shows(QStringLiteral("ai-deck-cost")));

    summaries.publish(deckJob(State::partial, 5, 3, true), QStringLiteral("Partial summary"), false);
    EXPECT_EQ(textOf(host, QStringLiteral("ai-deck-retry")), QStringLiteral("Retry failed pages"));
    // Retry may cost money again, and the description has to say so to users of assistive
    // technology too.
    EXPECT_EQ(host.find(QStringLiteral("ai-deck-retry"))->accessibleDescription(),
        QStringLiteral("Sends only the failed pages again; this may be charged"));

    // Finished: the card goes; a new run brings it back.
    summaries.publish(deckJob(State::complete, 5, 5, false), QStringLiteral("Summary complete"), false);
    EXPECT_FALSE(host.shows(QStringLiteral("ai-deck-card")));
    // An empty title brings back the standard one, so the "Summary complete" of the finished run
    // must not linger.
    summaries.publish(deckJob(State::running, 5, 0, true), QString(), true);
    EXPECT_TRUE(host.shows(QStringLiteral("ai-deck-card")));
    EXPECT_EQ(textOf(host, QStringLiteral("ai-deck-card-title")), QStringLiteral("Deck summary"));
}

TEST(DeckSummaryCardTest, EachControlAsksForItsOwnAction)
{
    const std::unique_ptr<study::AIStudyContext> study = studyOf(12);
    HeldDeckSummaries summaries;
    summaries.heldJob = deckJob(State::running, 3, 1, true);
    summaries.running = true;
    Host host(new DeckSummaryCard(summaries, study.get()), 400, ui::NamedColor::VCanvas);

    QTest::mouseClick(host.find<QPushButton>(QStringLiteral("ai-deck-cancel-run")), Qt::LeftButton);
    // Cancel asks for a pause, which is why the next state published is a paused job that offers
    // Resume.
    EXPECT_EQ(summaries.pauses, 1);
    summaries.publish(deckJob(State::paused, 3, 1, true), QString(), false);
    QTest::mouseClick(host.find<QPushButton>(QStringLiteral("ai-deck-resume")), Qt::LeftButton);
    // Comparing the whole list checks both that there was a single request and that it carried the
    // study given to the card.
    EXPECT_EQ(summaries.resumedFor, QList<study::AIStudyContext *>({study.get()}));
    summaries.publish(deckJob(State::partial, 3, 2, true), QString(), false);
    QTest::mouseClick(host.find<QPushButton>(QStringLiteral("ai-deck-retry")), Qt::LeftButton);
    EXPECT_EQ(summaries.retriedFor, QList<study::AIStudyContext *>({study.get()}));
    // Resume and Retry must not pause as a side effect, so the count is still the one from Cancel.
    EXPECT_EQ(summaries.pauses, 1);
}

TEST(DeckSummaryCardTest, ResumeAndRetryDoNothingOnceTheStudyHasGone)
{
    auto study = studyOf(12);
    HeldDeckSummaries summaries;
    summaries.heldJob = deckJob(State::paused, 3, 1, true);
    Host host(new DeckSummaryCard(summaries, study.get()), 400, ui::NamedColor::VCanvas);
    // The study goes while the card stays up with its Resume button. The card must notice this and
    // not use the old pointer: the clicks below may neither crash nor reach the summaries.
    study.reset();
    QTest::mouseClick(host.find<QPushButton>(QStringLiteral("ai-deck-resume")), Qt::LeftButton);
    summaries.publish(deckJob(State::partial, 3, 2, true), QString(), false);
    QTest::mouseClick(host.find<QPushButton>(QStringLiteral("ai-deck-retry")), Qt::LeftButton);
    EXPECT_TRUE(summaries.resumedFor.isEmpty());
    EXPECT_TRUE(summaries.retriedFor.isEmpty());
}

namespace {

struct RangeSheetHost
{
    // The presenter is shown before the sheet opens on top of it, and settle() lets the sheet
    // appear before a test looks for its children.
    explicit RangeSheetHost(std::optional<qint64> pageCount, int start = 1, int end = 1) : study(studyOf(pageCount))
    {
        presenter.resize(600, 600);
        presenter.show();
        sheet = new PageRangeSheet(start, end, study.get(), &presenter);
        sheet->open();
        settle();
    }
    template <class T = QWidget> T *child(const char *name) const
    {
        return sheet->findChild<T *>(QString::fromLatin1(name));
    }
    // Labels are clamped texts and the rest are buttons, so the name must belong to one of these
    // two kinds.
    QString text(const char *name) const
    {
        if (auto *label = child<ui::ClampedText>(name))
            return label->text();
        return child<QAbstractButton>(name)->text();
    }

    // Declared first so that it is destroyed last: the presenter, and with it a sheet that is
    // still open, goes before the study the sheet points to.
    std::unique_ptr<study::AIStudyContext> study;
    QWidget presenter;
    // The sheet is a child of the presenter and can also be deleted when it closes. The guarded
    // pointer then turns null, which the tests use to see that it has gone.
    QPointer<PageRangeSheet> sheet;
};

} // namespace

TEST(PageRangeSheetTest, BoundsComeFromThePageCountAndTheRangeStaysInsideThem)
{
    // An unknown count and zero pages both give a last page of 1, so there is always a valid page.
    // The start is limited first and the end is then raised to it if needed: 8 to 12 in a deck of
    // 5 becomes 5 to 5, and 6 to 3 of 12 becomes 6 to 6.
    const struct
    {
        const char *name;
        std::optional<qint64> pageCount;
        int start;
        int end;
        int last;
        int shownStart;
        int shownEnd;
    } cases[] = {
        {"page 10 of 12", 12, 8, 12, 12, 8, 12},
        {"page 3 of 12", 12, 1, 5, 12, 1, 5},
        {"unknown count", std::nullopt, 1, 1, 1, 1, 1},
        {"one page", 1, 1, 1, 1, 1, 1},
        {"zero pages", 0, 1, 1, 1, 1, 1},
        // The panel's defaults for page 6 with no count yet: 4 to 1.
        {"start past the last page", std::nullopt, 4, 1, 1, 1, 1},
        {"a shorter deck than the range kept", 5, 8, 12, 5, 5, 5},
        {"end below start", 12, 6, 3, 12, 6, 6},
    };
    for (const auto &c : cases) {
        RangeSheetHost host(c.pageCount, c.start, c.end);
        EXPECT_EQ(PageRangeSheet::lastPage(c.pageCount), c.last) << c.name;
        auto *from = host.child<QSpinBox>("ai-range-from");
        auto *to = host.child<QSpinBox>("ai-range-to");
        EXPECT_EQ(from->minimum(), 1) << c.name;
        EXPECT_EQ(from->maximum(), c.last) << c.name;
        // The lower limit of the last page is the current first page and not 1, so the spin boxes
        // cannot form a reversed range.
        EXPECT_EQ(to->minimum(), c.shownStart) << c.name;
        EXPECT_EQ(to->maximum(), c.last) << c.name;
        EXPECT_EQ(from->value(), c.shownStart) << c.name;
        EXPECT_EQ(to->value(), c.shownEnd) << c.name;
        // The sheet's own range must match what the spin boxes show, since a start that was
        // limited in only one place would send the wrong pages.
        EXPECT_EQ(host.sheet->rangeStart(), c.shownStart) << c.name;
        EXPECT_EQ(host.sheet->rangeEnd(), c.shownEnd) << c.name;
        EXPECT_EQ(host.text("ai-range-from-label"), QStringLiteral("From page %1").arg(c.shownStart)) << c.name;
        EXPECT_EQ(host.text("ai-range-to-label"), QStringLiteral("To page %1").arg(c.shownEnd)) << c.name;
        host.sheet->reject();
    }
}

TEST(PageRangeSheetTest, RaisingTheFirstPageRaisesTheLastAndEveryChangeIsReported)
{
    RangeSheetHost host(12, 3, 5);
    QSignalSpy changes(host.sheet.data(), &PageRangeSheet::rangeChanged);
    EXPECT_EQ(host.sheet->windowTitle(), QStringLiteral("Pages"));
    EXPECT_TRUE(host.sheet->isModal());
    // Window modality blocks the presenter's window but leaves other windows usable.
    EXPECT_EQ(host.sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(host.text("ai-range-summarise"), QStringLiteral("Summarise pages 3\u20135"));
    EXPECT_EQ(host.text("ai-range-attach"), QStringLiteral("Attach pages 3\u20135"));
    EXPECT_EQ(host.text("ai-range-footnote"),
        QStringLiteral("These pages are attached to your next message. For a summary of many pages, use Summarise "
                       "deck, which accounts for every page."));

    host.child<QSpinBox>("ai-range-from")->setValue(4);
    EXPECT_EQ(host.sheet->rangeEnd(), 5);
    // Page 9 lies past the old end of 5, so the end moves to 9 with it. The step to 4 before it
    // stayed below the end and left it alone.
    host.child<QSpinBox>("ai-range-from")->setValue(9);
    EXPECT_EQ(host.sheet->rangeEnd(), 9);
    EXPECT_EQ(host.child<QSpinBox>("ai-range-to")->minimum(), 9);
    host.child<QSpinBox>("ai-range-to")->setValue(11);
    // Lowering the first page leaves the last where it is.
    host.child<QSpinBox>("ai-range-from")->setValue(2);
    EXPECT_EQ(host.sheet->rangeEnd(), 11);
    EXPECT_EQ(host.text("ai-range-summarise"), QStringLiteral("Summarise pages 2\u201311"));
    EXPECT_EQ(host.text("ai-range-to-label"), QStringLiteral("To page 11"));
    // Four edits give four reports. Raising the first page to 9 also moves the last, yet it is
    // reported once as 9 to 9, without a passing 9 to 5.
    const QList<QList<QVariant>> expected {{4, 5}, {9, 9}, {9, 11}, {2, 11}};
    EXPECT_EQ(QList<QList<QVariant>>(changes), expected);

    // A deck that turns out shorter pulls the range inside it.
    host.study->setPageCount(6);
    EXPECT_EQ(host.sheet->rangeStart(), 2);
    EXPECT_EQ(host.sheet->rangeEnd(), 6);
    EXPECT_EQ(host.child<QSpinBox>("ai-range-to")->maximum(), 6);
    host.sheet->reject();
}

TEST(PageRangeSheetTest, EachButtonHandsOverTheRangeAndCloses)
{
    for (const char *button : {"ai-range-summarise", "ai-range-attach"}) {
        RangeSheetHost host(12, 8, 12);
        QSignalSpy summarise(host.sheet.data(), &PageRangeSheet::summariseRequested);
        QSignalSpy attach(host.sheet.data(), &PageRangeSheet::attachRequested);
        QTest::mouseClick(host.child<QPushButton>(button), Qt::LeftButton);
        const bool summarised = qstrcmp(button, "ai-range-summarise") == 0;
        // Asserted rather than expected, because first() below needs an entry in the list. The
        // other signal must stay silent.
        ASSERT_EQ(summarise.size(), summarised ? 1 : 0) << button;
        ASSERT_EQ(attach.size(), summarised ? 0 : 1) << button;
        EXPECT_EQ((summarised ? summarise : attach).first(), QList<QVariant>({8, 12})) << button;
        settle();
        // A null pointer shows that the sheet was deleted and not just hidden.
        EXPECT_FALSE(host.sheet) << button;
    }
}

TEST(PageRangeSheetTest, SummariseWaitsForCanSendAndCancelOrEscapeChangeNothing)
{
    RangeSheetHost host(12, 2, 4);
    auto *summarise = host.child<QPushButton>("ai-range-summarise");
    EXPECT_TRUE(summarise->isEnabled());
    // Only Summarise sends at once, so only it depends on canSend. Attaching pages to the next
    // message stays possible.
    host.sheet->setCanSend(false);
    EXPECT_FALSE(summarise->isEnabled());
    EXPECT_TRUE(host.child<QPushButton>("ai-range-attach")->isEnabled());
    host.sheet->setCanSend(true);
    EXPECT_TRUE(summarise->isEnabled());

    QSignalSpy summarised(host.sheet.data(), &PageRangeSheet::summariseRequested);
    QSignalSpy attached(host.sheet.data(), &PageRangeSheet::attachRequested);
    QTest::mouseClick(host.child<QPushButton>("ai-range-cancel"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(host.sheet);

    // The first sheet is gone after Cancel, so Escape needs a host of its own.
    RangeSheetHost escaped(12, 2, 4);
    QSignalSpy escapedSummarise(escaped.sheet.data(), &PageRangeSheet::summariseRequested);
    QSignalSpy escapedAttach(escaped.sheet.data(), &PageRangeSheet::attachRequested);
    // The key goes to a spin box inside the sheet, because the box must let Escape through for the
    // sheet to close.
    QTest::keyClick(escaped.child<QSpinBox>("ai-range-from"), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(escaped.sheet);
    // The spies can still be read after their sheets are gone. Sizes are never negative, so a sum
    // of 0 means that none of the four signals was sent.
    EXPECT_EQ(summarised.size() + attached.size() + escapedSummarise.size() + escapedAttach.size(), 0);
}
