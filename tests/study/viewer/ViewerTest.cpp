// The study viewer's controls, records and Ask-AI side through its widgets, offscreen, with the
// real learning stores.

#include "StudyViewerFixture.h"
#include "study/viewer/AIStudyContext.h"
#include "study/viewer/AskAISheet.h"
#include "study/viewer/CompletionButton.h"
#include "study/viewer/LernitComponentViewer.h"
#include "support/TestNavigator.h"
#include "ui/views/ClampedText.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

using learning::LearningAnchor;
using study::LernitComponentViewer;

catalogue::LernitComponent makeViewerComponent(qint64 id, const QString &type)
{
    catalogue::LernitComponent component;
    component.id = id;
    component.type = type;
    component.title = QStringLiteral("Part ") + QString::number(id);
    if (type == QStringLiteral("video"))
        component.streamURL = QUrl(QStringLiteral("https://cdn.varnel.example/part") + QString::number(id) + ".mp4");
    if (type == QStringLiteral("pdf"))
        component.downloadURL
            = QUrl(QStringLiteral("https://files.varnel.example/part") + QString::number(id) + ".pdf");
    return component;
}

// Ids run from 1, odd ones video and even ones PDF, so makeContext(3) holds video 1, PDF 2 and
// video 3. Index 1 is therefore the PDF with id 2, which the page tests use. A count of 0 gives an
// empty list.
study::ComponentStudyContext makeContext(int count)
{
    study::ComponentStudyContext context;
    context.lernitID = 120;
    context.lernitTitle = QStringLiteral("Entropy and Information");
    for (int i = 1; i <= count; ++i)
        context.orderedComponents.append(makeViewerComponent(i, i % 2 ? QStringLiteral("video") : QStringLiteral("pdf")));
    return context;
}

// A panel in place of the AI library's: it keeps the callbacks it was given.
struct PanelCalls
{
    QList<study::AskAIPanelRequest> requests;
};

class ViewerTest : public studytest::StudyViewerFixture
{
protected:
    // A navigator whose panels stand in for the AI library's.
    test::TestNavigator &panelNavigator()
    {
        // The callback holds its own share of the record instead of the fixture's address.
        auto calls = panelCalls;
        navigator.askAI = [calls](const study::AskAIPanelRequest &request, QWidget *parent) -> QWidget * {
            calls->requests.append(request);
            auto *panel = new QWidget(parent);
            // The name lets a test find the same panel whether it sits in the sheet or at the
            // side.
            panel->setObjectName(QStringLiteral("ask-ai-panel"));
            return panel;
        };
        return navigator;
    }

    // Builds, sizes and shows a viewer and lets pending events run. The fixture owns it; a second
    // call builds the new viewer before the assignment destroys the old one, and widget pointers
    // found in the old one are then invalid.
    LernitComponentViewer *open(const catalogue::LernitComponent &component,
        std::optional<study::ComponentStudyContext> context, QSize size = {1000, 700},
        std::optional<LearningAnchor> anchor = {})
    {
        viewer = std::make_unique<LernitComponentViewer>(
            component, std::nullopt, std::move(context), anchor, environment(), panelNavigator());
        viewer->resize(size);
        viewer->show();
        settle();
        return viewer.get();
    }

    // Returns null when no child has both the name and the type, so tests of widgets that may be
    // missing check it first.
    template <class T = QWidget> T *find(const QString &name) const { return viewer->findChild<T *>(name); }

    QString positionText() const
    {
        // The label may exist while hidden, so an empty string here means that no place is shown,
        // whatever text the label holds.
        return find<ui::ClampedText>(QStringLiteral("component-context-position"))->isVisibleTo(viewer.get())
            ? find<ui::ClampedText>(QStringLiteral("component-context-position"))->text()
            : QString();
    }

    std::shared_ptr<PanelCalls> panelCalls = std::make_shared<PanelCalls>();
    test::TestNavigator navigator;
    // Declared last, so it goes before the navigator and the call record that it uses.
    std::unique_ptr<LernitComponentViewer> viewer;
};

TEST_F(ViewerTest, ThirdOfFiveShowsItsPlaceAndBothSteps)
{
    const study::ComponentStudyContext context = makeContext(5);
    // Index 2 is the component with id 3.
    open(context.orderedComponents[2], context);
    EXPECT_EQ(positionText(), QStringLiteral("3 of 5"));
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("component-previous"))->isEnabled());
    EXPECT_TRUE(find<QAbstractButton>(QStringLiteral("component-next"))->isEnabled());
    EXPECT_EQ(find<ui::ClampedText>(QStringLiteral("component-context-title"))->text(),
        QStringLiteral("Entropy and Information"));

    find<QAbstractButton>(QStringLiteral("component-next"))->click();
    EXPECT_EQ(viewer->current().id, 4);
    EXPECT_EQ(positionText(), QStringLiteral("4 of 5"));
    find<QAbstractButton>(QStringLiteral("component-next"))->click();
    EXPECT_EQ(viewer->current().id, 5);
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("component-next"))->isEnabled());
    // Qt ignores click() on a disabled button, as it would a user's click.
    find<QAbstractButton>(QStringLiteral("component-next"))->click(); // disabled: stays at the end
    EXPECT_EQ(viewer->current().id, 5);
}

TEST_F(ViewerTest, OneComponentShowsNoPlaceAndNoSteps)
{
    study::ComponentStudyContext context = makeContext(1);
    context.courseTitle = QStringLiteral("Physics");
    open(context.orderedComponents[0], context);
    // A single component could be called "1 of 1", but no place is shown for it.
    EXPECT_EQ(positionText(), QString());
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("component-previous"))->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("component-next"))->isEnabled());
    EXPECT_EQ(find<ui::ClampedText>(QStringLiteral("component-context-title"))->text(),
        QString::fromUtf8("Physics \u00b7 Entropy and Information"));
}

TEST_F(ViewerTest, AComponentOutsideTheListHasNoSteps)
{
    // The list holds ids 1 to 3, so id 99 has no index and no neighbours to step to.
    open(makeViewerComponent(99, QStringLiteral("video")), makeContext(3));
    EXPECT_FALSE(viewer->currentIndex());
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("component-previous"))->isEnabled());
    EXPECT_FALSE(find<QAbstractButton>(QStringLiteral("component-next"))->isEnabled());
}

TEST_F(ViewerTest, WithoutAContextNothingIsRecordedOrOffered)
{
    open(makeViewerComponent(1, QStringLiteral("video")), std::nullopt);
    EXPECT_FALSE(find(QStringLiteral("component-bookmark-button"))->isVisibleTo(viewer.get()));
    EXPECT_FALSE(find(QStringLiteral("component-ask-ai"))->isVisibleTo(viewer.get()));
    EXPECT_FALSE(find(QStringLiteral("component-study-bar"))->isVisibleTo(viewer.get()));
    EXPECT_FALSE(find(QStringLiteral("component-context-header"))->isVisibleTo(viewer.get()));
    // Called directly, past the hidden controls: even a pause report must leave the store empty
    // when there is no Lernit to file it under.
    viewer->recordVideoPosition(viewer->current(), 30, 100, true);
    EXPECT_TRUE(positions->positions().isEmpty());
}

TEST_F(ViewerTest, OpeningRecordIsWrittenOnceAtOnce)
{
    const study::ComponentStudyContext context = makeContext(2);
    open(context.orderedComponents[1], context);
    const auto saved = viewer->savedPosition();
    ASSERT_TRUE(saved);
    // The clock is the fixture's and has not moved, so the times can be compared exactly.
    EXPECT_EQ(saved->lastOpenedAt, *clock);
    EXPECT_FALSE(positions->hasUnwrittenChanges());
    // An unchanged revision shows that the retry below wrote nothing to this record.
    const qint64 revision = saved->revision;

    // One minute on, a second opening record would also carry a different time.
    advanceClock(60'000);
    viewer->retryDocument(); // a saved position exists: no second opening record
    EXPECT_EQ(viewer->savedPosition()->revision, revision);
}

TEST_F(ViewerTest, BookmarkButtonTogglesAndNamesThePlace)
{
    const study::ComponentStudyContext context = makeContext(2);
    open(context.orderedComponents[1], context);
    // Page 4 of 12 becomes the current place, which the button describes and bookmarks.
    viewer->pageChanged(4, 12);
    auto *button = find<QAbstractButton>(QStringLiteral("component-bookmark-button"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Bookmark this place"));
    EXPECT_EQ(button->accessibleDescription(), LearningAnchor::documentPage(2, 4).title());
    button->click();
    // The store is asked by the same key: no course, Lernit 120, page 4 of component 2.
    EXPECT_TRUE(bookmarks->bookmark(std::nullopt, 120, LearningAnchor::documentPage(2, 4)));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Remove bookmark"));
    button->click();
    // The second click must remove the bookmark itself, not only change the button's name.
    EXPECT_FALSE(bookmarks->bookmark(std::nullopt, 120, LearningAnchor::documentPage(2, 4)));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Bookmark this place"));
}

TEST_F(ViewerTest, CompletionButtonStoresTheOppositeOfWhatItShowed)
{
    const study::ComponentStudyContext context = makeContext(2);
    open(context.orderedComponents[1], context);
    // Nobody has clicked yet: page 12 of 12 alone makes the component complete.
    viewer->pageChanged(12, 12); // derived completion at the last page
    auto *button = find<study::CompletionButton>(QStringLiteral("component-mark-complete"));
    EXPECT_TRUE(button->isComplete());
    EXPECT_EQ(button->text(), QStringLiteral("Completed"));
    EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Completed"));
    button->click();
    EXPECT_FALSE(button->isComplete());
    EXPECT_EQ(button->text(), QStringLiteral("Mark complete"));
    EXPECT_EQ(button->accessibleDescription(), QStringLiteral("Not completed"));
    // Compared with false rather than tested for absence: an empty optional is not equal to false,
    // so a refusal must really be stored.
    EXPECT_EQ(viewer->savedPosition()->manualCompletion, false);
    // The derived completion stays true beside it, so the manual mark is what decides the button.
    EXPECT_TRUE(viewer->savedPosition()->derivedCompletion);
}

TEST_F(ViewerTest, MarkReadsTheSameFromACourseAndFromOutsideIt)
{
    // Finished once from Home (no course), then again inside course 7.
    study::ComponentStudyContext outside = makeContext(2);
    study::ComponentStudyContext inCourse = outside;
    inCourse.courseID = 7;
    inCourse.courseTitle = QStringLiteral("Physics");
    // After these two openings there is one record without a course and one in course 7, both
    // complete because the last page was reached.
    open(outside.orderedComponents[1], outside);
    viewer->pageChanged(12, 12);
    open(inCourse.orderedComponents[1], inCourse);
    viewer->pageChanged(12, 12);

    struct Case
    {
        const char *name;
        const study::ComponentStudyContext *context;
    };
    const QList<Case> cases {{"in the course", &inCourse}, {"outside the course", &outside}};
    // Both records begin complete, so starting with false makes the first round click; the second
    // round then has to click back to true.
    for (const bool markedComplete : {false, true}) {
        open(inCourse.orderedComponents[1], inCourse);
        auto *button = find<study::CompletionButton>(QStringLiteral("component-mark-complete"));
        // A click toggles, so it is made only when the button does not show the wanted state yet.
        if (button->isComplete() != markedComplete)
            button->click();
        ASSERT_EQ(button->isComplete(), markedComplete);
        // The openings below are then later than the mark, which must still hold in both contexts.
        advanceClock(60'000);
        for (const Case &c : cases) {
            // Only the button inside the course was clicked; the view from outside has to show the
            // same mark.
            open(c.context->orderedComponents[1], *c.context);
            EXPECT_EQ(find<study::CompletionButton>(QStringLiteral("component-mark-complete"))->text(),
                markedComplete ? QStringLiteral("Completed") : QStringLiteral("Mark complete"))
                << c.name;
        }
    }
    // And from the file, as the next launch reads it.
    learning::LearningPositionStore reloaded(folder.path() + QStringLiteral("/data"));
    for (const std::optional<qint64> course : {std::optional<qint64>(), std::optional<qint64>(7)})
        EXPECT_TRUE(reloaded.position({course, 120, 2})->isComplete());
}

TEST_F(ViewerTest, AComponentFirstOpenedElsewhereStartsWithTheMark)
{
    study::ComponentStudyContext outside = makeContext(2);
    study::ComponentStudyContext inCourse = outside;
    inCourse.courseID = 7;
    // Outside the course this component has no record yet; it gets one only with the second open()
    // below.
    open(inCourse.orderedComponents[0], inCourse);
    find<study::CompletionButton>(QStringLiteral("component-mark-complete"))->click();
    open(outside.orderedComponents[0], outside);
    EXPECT_EQ(
        find<study::CompletionButton>(QStringLiteral("component-mark-complete"))->text(), QStringLiteral("Completed"));
    // The mark must be in the new record itself, not only on the button.
    EXPECT_EQ(positions->position({std::nullopt, 120, 1})->manualCompletion, true);
}

TEST_F(ViewerTest, SwitchRecordsTheLastPauseForThePlayersOwnComponent)
{
    const study::ComponentStudyContext context = makeContext(3);
    open(context.orderedComponents[0], context);
    // A copy, because current() names the second component after the click, while the late report
    // still belongs to the first.
    const catalogue::LernitComponent first = viewer->current();
    find<QAbstractButton>(QStringLiteral("component-next"))->click();
    // The first player's farewell pause arrives after the switch.
    viewer->recordVideoPosition(first, 40, 100, true);
    EXPECT_EQ(positions->position({std::nullopt, 120, 1})->videoResumeSeconds, 40);
    // The late pause must not reach the component that is now open, which has only its opening
    // record.
    const auto second = positions->position({std::nullopt, 120, 2});
    ASSERT_TRUE(second); // its opening record
    EXPECT_FALSE(second->videoResumeSeconds);
}

TEST_F(ViewerTest, SwitchClearsSearchAndAnchorButKeepsThePanel)
{
    const study::ComponentStudyContext context = makeContext(3);
    open(context.orderedComponents[1], context, {1000, 700}, LearningAnchor::documentPage(2, 5));
    viewer->setShowsAI(true);
    // Leaves a selection from the old component behind, so that its absence after the switch means
    // something.
    viewer->aiStudy()->setSelection(study::StudySelection {QStringLiteral("x"), 1});
    find<QAbstractButton>(QStringLiteral("component-next"))->click();
    EXPECT_EQ(viewer->searchTerm(), QString());
    EXPECT_FALSE(viewer->showsSearchField());
    EXPECT_FALSE(viewer->initialAnchor());
    // The panel stays open, but its study context now names component 3 and has lost the
    // selection, so a question cannot quote the previous document.
    EXPECT_TRUE(viewer->showsAI());
    EXPECT_EQ(viewer->aiStudy()->component().id, 3);
    EXPECT_FALSE(viewer->aiStudy()->selection());
    EXPECT_FALSE(find(QStringLiteral("component-pdf-search-field"))->isVisibleTo(viewer.get()));
}

TEST_F(ViewerTest, DoneFlushesAPendingPage)
{
    const study::ComponentStudyContext context = makeContext(2);
    open(context.orderedComponents[1], context);
    // One second after the opening record is still inside the write interval, so the page change
    // stays in memory.
    advanceClock(1000);
    viewer->pageChanged(7, 12); // within the write interval: pending
    // Without something unwritten, the check after Done would prove nothing.
    ASSERT_TRUE(positions->hasUnwrittenChanges());
    QSignalSpy dismissed(viewer.get(), &LernitComponentViewer::dismissRequested);
    find<QAbstractButton>(QStringLiteral("component-viewer-done"))->click();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(positions->hasUnwrittenChanges());
    // Reads from disk through a second store, since the first would also answer 7 from memory.
    learning::LearningPositionStore reread(folder.path() + QStringLiteral("/data"));
    EXPECT_EQ(reread.position({std::nullopt, 120, 2})->documentPage, 7);
}

TEST_F(ViewerTest, AskAIMovesBetweenSheetAndSide)
{
    const study::ComponentStudyContext context = makeContext(2);
    // One below the limit of 900, so the panel must open as a sheet.
    open(context.orderedComponents[1], context, {899, 700});
    auto *askAI = find<QAbstractButton>(QStringLiteral("component-ask-ai"));
    EXPECT_EQ(askAI->accessibleDescription(), QStringLiteral("Closed"));
    askAI->click();
    settle();
    EXPECT_EQ(askAI->accessibleDescription(), QStringLiteral("Open"));
    auto *sheet = find<study::AskAISheet>(QStringLiteral("component-ask-ai-sheet"));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(find(QStringLiteral("component-ask-ai-side"))->isVisible());

    // One unit wider reaches the limit: the sheet hides and the side appears while the panel is
    // open.
    viewer->resize(900, 700);
    settle();
    EXPECT_FALSE(sheet->isVisible());
    auto *side = find(QStringLiteral("component-ask-ai-side"));
    EXPECT_TRUE(side->isVisible());
    // At 900 the share of the width would be 306, so the lower limit of 360 applies; at 1400 the
    // upper limit of 440 does, and 1100 gives 374 between them.
    EXPECT_EQ(side->width(), 360);
    viewer->resize(1400, 700);
    settle();
    EXPECT_EQ(side->width(), 440);
    viewer->resize(1100, 700);
    settle();
    EXPECT_EQ(side->width(), 374);
    // One panel, moved from the sheet to the side: what it holds (a typed question) stays.
    ASSERT_EQ(panelCalls->requests.size(), 1);
    EXPECT_EQ(panelCalls->requests[0].studyContext, viewer->aiStudy());
    EXPECT_EQ(panelCalls->requests[0].learningStore, learningStore.get());
    // The sheet must have given the panel up, not hold a second one.
    EXPECT_EQ(sheet->panel(), nullptr);
    ASSERT_NE(side->findChild<QWidget *>(QStringLiteral("ask-ai-panel")), nullptr);
    viewer->resize(899, 700);
    settle();
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_NE(sheet->panel(), nullptr);
    EXPECT_EQ(sheet->panel()->objectName(), QStringLiteral("ask-ai-panel"));
    // Still one request after the way back, so the panel was moved and not built again.
    EXPECT_EQ(panelCalls->requests.size(), 1);

    // The callback handed out with the first request must still close the panel after both moves.
    panelCalls->requests[0].onClose();
    EXPECT_FALSE(viewer->showsAI());
    EXPECT_EQ(askAI->accessibleDescription(), QStringLiteral("Closed"));
}

TEST_F(ViewerTest, APanelFirstShownBesideTheDocumentFillsTheSide)
{
    const study::ComponentStudyContext context = makeContext(2);
    // Wide from the start, so the panel goes to the side without having been in a sheet.
    open(context.orderedComponents[1], context, {1200, 700});
    viewer->setShowsAI(true);
    settle();
    QWidget *side = find(QStringLiteral("component-ask-ai-side"));
    ASSERT_TRUE(side && side->isVisible());
    QWidget *panel = side->findChild<QWidget *>(QStringLiteral("ask-ai-panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // Being visible is not enough: a child widget that nobody lays out keeps its own size and
    // would cover only a part of the side.
    EXPECT_EQ(panel->width(), side->width());
    EXPECT_EQ(panel->height(), side->height());
}

TEST_F(ViewerTest, DismissingTheSheetClosesThePanel)
{
    const study::ComponentStudyContext context = makeContext(2);
    open(context.orderedComponents[1], context, {800, 700});
    viewer->setShowsAI(true);
    auto *sheet = find<study::AskAISheet>(QStringLiteral("component-ask-ai-sheet"));
    ASSERT_NE(sheet, nullptr);
    // Sent by hand in place of the user dismissing the sheet. The viewer has to update its own
    // state, or the button would still say "Open".
    Q_EMIT sheet->dismissed();
    EXPECT_FALSE(viewer->showsAI());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(
        find<QAbstractButton>(QStringLiteral("component-ask-ai"))->accessibleDescription(), QStringLiteral("Closed"));
}

TEST_F(ViewerTest, PageCitationOfTheCurrentComponentMovesTheDocument)
{
    const study::ComponentStudyContext context = makeContext(2);
    open(context.orderedComponents[1], context, {800, 700});
    // Starts at Large so that the drop to Medium, which uncovers the document, can be seen.
    viewer->setAISheetHeight(study::AskAISheetHeight::Large);
    viewer->setShowsAI(true);
    ASSERT_EQ(panelCalls->requests.size(), 1);
    // The callbacks are used from a copy, as a panel would keep them.
    const study::AskAIPanelRequest sheetPanel = panelCalls->requests[0];

    // Page 9 of component 2, the one that is open, so the viewer has to take the request and clear
    // it.
    viewer->aiStudy()->setNavigationRequest(study::StudyNavigationRequest::toPage(2, 9));
    sheetPanel.onCitationOpened();
    EXPECT_EQ(viewer->navigationPage(), 9);
    // The token counts the moves. The page number alone could not tell a second request for page 9
    // from no request at all.
    EXPECT_EQ(viewer->navigationToken(), 1u);
    EXPECT_FALSE(viewer->aiStudy()->navigationRequest());
    EXPECT_EQ(viewer->aiSheetHeight(), study::AskAISheetHeight::Medium);

    // The same page again moves again.
    viewer->aiStudy()->setNavigationRequest(study::StudyNavigationRequest::toPage(2, 9));
    EXPECT_EQ(viewer->navigationToken(), 2u);

    // A moment, or another component's page, is left for someone else.
    viewer->aiStudy()->setNavigationRequest(study::StudyNavigationRequest::toMoment(2, 30));
    // A request still present means the viewer did not take it; clearing it would keep another
    // receiver from seeing it.
    EXPECT_TRUE(viewer->aiStudy()->navigationRequest());
    viewer->aiStudy()->setNavigationRequest(study::StudyNavigationRequest::toPage(1, 3));
    EXPECT_TRUE(viewer->aiStudy()->navigationRequest());
    // Neither refused request may have counted as a move.
    EXPECT_EQ(viewer->navigationToken(), 2u);
}

TEST_F(ViewerTest, PageChangesFeedTheStudyContextAndSelection)
{
    const study::ComponentStudyContext context = makeContext(2);
    open(context.orderedComponents[1], context);
    // The page and the page count must both reach the study context that the Ask-AI panel works
    // with.
    viewer->pageChanged(3, 12);
    EXPECT_EQ(viewer->aiStudy()->currentPage(), 3);
    EXPECT_EQ(viewer->aiStudy()->pageCount(), 12);
    viewer->selectionChanged(QStringLiteral("mutual information"), 3);
    ASSERT_TRUE(viewer->aiStudy()->selection());
    EXPECT_EQ(viewer->aiStudy()->selection()->text, QStringLiteral("mutual information"));
    // A selection without a page clears the stored one, although it has text, so the old passage
    // does not linger.
    viewer->selectionChanged(QStringLiteral("half"), std::nullopt);
    EXPECT_FALSE(viewer->aiStudy()->selection());
}

TEST_F(ViewerTest, UnsupportedComponentNamesItsKind)
{
    catalogue::LernitComponent notebook;
    notebook.id = 8;
    notebook.type = QStringLiteral("notebook");
    // The notebook has no address and is not in the list, whose only id is 1; the notice must
    // still appear.
    open(notebook, makeContext(1));
    QWidget *notice = find(QStringLiteral("component-unsupported"));
    ASSERT_NE(notice, nullptr);
    bool named = false;
    // The notice may hold several texts, so it is enough that one contains the kind, capitalised
    // and in curly quotes.
    for (auto *text : notice->findChildren<ui::ClampedText *>())
        named = named || text->text().contains(QString::fromUtf8("\u201cNotebook\u201d"));
    EXPECT_TRUE(named);
}

} // namespace

namespace {

TEST_F(ViewerTest, WebPagesOpenOutsideOnceEach)
{
    // Starts empty and is filled with two web pages of its own, since makeContext() offers only
    // videos and PDFs.
    study::ComponentStudyContext context = makeContext(0);
    for (qint64 id : {11, 12}) {
        catalogue::LernitComponent page;
        page.id = id;
        page.type = QStringLiteral("notebook");
        page.streamURL = QUrl(QStringLiteral("https://varnel.example/notebook/") + QString::number(id));
        // Shared by both pages and never expected below, so opening the download instead of the
        // page address would show.
        page.downloadURL = QUrl(QStringLiteral("https://files.varnel.example/notebook.zip"));
        context.orderedComponents.append(page);
    }
    open(context.orderedComponents[0], context);
    settle();
    // The whole list is compared, so a second opening or one for page 12 ahead of time fails too.
    EXPECT_EQ(*openedURLs, (QList<QUrl> {QUrl(QStringLiteral("https://varnel.example/notebook/11"))}));
    viewer->resize(1001, 700); // redrawing opens nothing more
    settle();
    EXPECT_EQ(openedURLs->size(), 1);
    find<QAbstractButton>(QStringLiteral("component-next"))->click();
    settle();
    // The step must add exactly one address; opening page 11 again would make three.
    ASSERT_EQ(openedURLs->size(), 2);
    EXPECT_EQ(openedURLs->last(), QUrl(QStringLiteral("https://varnel.example/notebook/12")));
}

} // namespace
