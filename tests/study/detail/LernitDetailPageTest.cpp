// The Lernit page through its widgets, with real stores over the in-process HTTPS platform:
// loading on appearance and on sign-in, the content section's bodies and rows, downloads, the
// resume request, and loads that race the session.

#include "DetailPageFixture.h"
#include "study/detail/ComponentRow.h"
#include "study/detail/LernitContentSection.h"
#include "study/detail/LernitHeaderView.h"
#include "study/detail/PrimaryStudyArea.h"

#include <QAbstractScrollArea>
#include <QPushButton>
#include <QScrollBar>

using namespace detailtest;
using Body = study::LernitContentSection::Body;
using Phase = account::AuthenticationStore::Phase;

namespace {

// Adds nothing to DetailPageFixture but a suite name of its own. A test first picks the session
// state with makeSession, then stages the platform's component replies, and only then calls open,
// because the page starts loading once it is shown. waitForPage and settle let the loads and the
// widgets catch up before anything is read. GoogleTest builds a new fixture object for each test,
// so no test may lean on what an earlier one left behind.
class LernitDetailPage : public DetailPageFixture
{
};

} // namespace

// Details and components load separately: the details arrive without a session, while the
// components wait for a sign-in. The request counter is read both after the page has loaded and
// after the sign-in click, so a load started at either moment would show.
TEST_F(LernitDetailPage, SignedOutShowsTheLoadedDetailsAndAsksForNoComponents)
{
    makeSession(Start::SignedOut);
    loadCatalogue();
    const catalogue::Lernit brief = catalogueLernit(1003);
    // A precondition for the rest: if the catalogue entry already carried an instructor, the
    // loading text and the later change to a name would prove nothing about the details load.
    ASSERT_FALSE(brief.hasInstructorName());
    open(brief);
    // These reads must come before waitForPage, since they describe the page between its
    // appearance and the end of its details load.
    EXPECT_TRUE(page->header()->isLoadingInstructor());
    EXPECT_EQ(page->header()->instructorText(), QStringLiteral("Loading instructor\u2026"));
    EXPECT_FALSE(page->model().didAttemptDetail());
    waitForPage();

    EXPECT_TRUE(page->model().didAttemptDetail());
    EXPECT_FALSE(page->header()->isLoadingInstructor());
    EXPECT_TRUE(page->model().displayedLernit().hasInstructorName());
    EXPECT_EQ(page->header()->instructorText(), page->model().displayedLernit().instructorDisplayName());
    EXPECT_EQ(page->contentSection()->body(), Body::SignedOut);
    EXPECT_EQ(learner->componentRequests.load(), 0);
    EXPECT_FALSE(page->model().didLoadComponents());

    // The snapshot and the opened mark were written; the offline library was left alone.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The record is polled because it may be written after the page reports itself loaded.
            // Its presence is tested before its fields, and the assertion around this wait is what
            // allows the next check to dereference the record and its snapshot.
            const auto record = learningStore->record(1003);
            return record && record->lernitSnapshot && record->lastOpenedAt;
        },
        5000));
    EXPECT_EQ(
        learningStore->record(1003)->lernitSnapshot->instructorName, page->model().displayedLernit().instructorName());
    EXPECT_FALSE(offline->isSaved(1003));
    EXPECT_FALSE(QFile::exists(offline->manifestPath()));

    auto *signIn = find<QPushButton>(QStringLiteral("lernit-content-sign-in-button"));
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->text(), QStringLiteral("Sign in to Varnel"));
    QTest::mouseClick(signIn, Qt::LeftButton);
    EXPECT_EQ(navigator.accountSheets, 1);
    // The click only asks the navigator for the sheet. Nobody signs in here, so the count of
    // component requests has to stay at zero.
    EXPECT_EQ(learner->componentRequests.load(), 0);
}

// Five components cover the combinations of address, download flag and size that decide what a row
// shows. The test then follows the primary button from an untouched list to a recorded position,
// through the viewer and back to the page.
TEST_F(LernitDetailPage, SignedInRowsFollowTheirRules)
{
    makeSession(Start::SignedIn);
    ASSERT_EQ(auth->phase(), Phase::signedIn);
    catalogue::LernitComponent slides = component(11, QStringLiteral("pdf"), file(11), true);
    slides.sizeBytes = 1500000;
    const catalogue::LernitComponent video
        = component(12, QStringLiteral("video"), {}, false, QUrl(QStringLiteral("https://cdn.example/v.mp4")));
    // This one is flagged downloadable, yet its row must show the streaming mark and no download
    // button. The upper-case INDEX.M3U8 also makes sure that the playlist ending is recognised
    // whatever its case.
    const catalogue::LernitComponent playlist
        = component(13, QStringLiteral("video"), QUrl(QStringLiteral("https://cdn.example/live/INDEX.M3U8")), true);
    // With no address at all the row offers neither opening nor downloading. The size of -20
    // checks that a nonsensical size is left out of the facts instead of being formatted.
    catalogue::LernitComponent nothing = component(14, QStringLiteral("file"));
    nothing.sizeBytes = -20;
    const catalogue::LernitComponent locked = component(15, QStringLiteral("pdf"), file(15), false);
    setComponents(1004, {slides, video, playlist, nothing, locked});
    open(catalogueLernit(1004));
    waitForPage();

    ASSERT_EQ(page->contentSection()->body(), Body::Rows);
    ASSERT_EQ(page->contentSection()->rows().size(), 5);
    const auto row = [&](int index) { return page->contentSection()->rows().at(index); };
    // 1500000 bytes in SI units with one decimal is 1500000 / 1000000 = 1.5 megabytes. The
    // expected text is built through QLocale so that the decimal sign follows the locale the test
    // runs in.
    EXPECT_EQ(row(0)->facts(),
        QStringList({QStringLiteral("PDF"), QLocale().formattedDataSize(1500000, 1, QLocale::DataSizeSIFormat)}));
    EXPECT_TRUE(row(0)->facts().at(1).contains(QStringLiteral("MB")));
    EXPECT_EQ(row(3)->facts(), QStringList({QStringLiteral("File")})); // a negative size is not shown

    struct Expect
    {
        qint64 id;
        bool open;
        bool download;
        bool streaming;
    };
    // Columns are id, open, download, streaming. 11 has a file and the flag, so it gets both
    // buttons; 12 can be opened from its second address but not downloaded; 13 is the playlist; 14
    // has no address; 15 has a file without the flag, so it can only be opened.
    for (const Expect &expect : {Expect {11, true, true, false}, Expect {12, true, false, false},
             Expect {13, true, false, true}, Expect {14, false, false, false}, Expect {15, true, false, false}}) {
        // Puts the component id into any failure message from this pass; otherwise a failed check
        // would not tell which of the five rows it concerns.
        SCOPED_TRACE(expect.id);
        const QString id = QString::number(expect.id);
        auto *open = find<QPushButton>(QStringLiteral("component-open-") + id);
        auto *download = find<QPushButton>(QStringLiteral("component-download-") + id);
        auto *streaming = find<QWidget>(QStringLiteral("component-streaming-") + id);
        // All three widgets exist in every row, including row 14 that shows none of them. The
        // rules act on visibility, so a null pointer here is a failure and not a hidden button.
        ASSERT_TRUE(open && download && streaming);
        EXPECT_EQ(open->isVisible(), expect.open);
        EXPECT_EQ(download->isVisible(), expect.download);
        EXPECT_EQ(streaming->isVisible(), expect.streaming);
    }
    auto *open11 = find<QPushButton>(QStringLiteral("component-open-11"));
    EXPECT_EQ(open11->text(), QStringLiteral("Start"));
    EXPECT_EQ(open11->accessibleName(), QStringLiteral("Start Part 11"));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("component-download-11"))->accessibleName(),
        QStringLiteral("Download Part 11"));

    // The primary button opens the first unstarted component until one is started and unfinished.
    QPushButton *primary = page->studyArea()->primaryButton();
    EXPECT_TRUE(primary->isVisible());
    EXPECT_EQ(primary->text(), QStringLiteral("Start"));
    EXPECT_EQ(primary->accessibleName(), QStringLiteral("Start Part 11"));
    // Page 5 of 10 leaves component 15 started but unfinished. It is the last in the list, so the
    // primary button moving from 11 to 15 shows that a started component wins over earlier
    // untouched ones.
    ASSERT_TRUE(positions->recordDocumentPage(
        {std::nullopt, 1004, 15}, locked, learning::LearningPositionStore::Write::Now, 5, 10));
    settle();
    EXPECT_EQ(primary->text(), QStringLiteral("Resume"));
    EXPECT_EQ(primary->accessibleName(), QStringLiteral("Resume Part 15"));
    EXPECT_EQ(primary->property("varnelSymbol").toString(), QStringLiteral("play.circle.fill"));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("component-open-15"))->text(), QStringLiteral("Resume"));
    QTest::mouseClick(primary, Qt::LeftButton);
    settle();
    ASSERT_EQ(navigator.viewerRequests.size(), 1);
    EXPECT_EQ(navigator.viewerRequests.first().component.id, 15);
    // The viewer receives the whole list, including component 14 that cannot be opened, and not
    // just the component that was asked for.
    EXPECT_EQ(navigator.viewerRequests.first().context.orderedComponents.size(), 5);
    EXPECT_FALSE(navigator.viewerRequests.first().context.courseID.has_value());
    EXPECT_NE(page->componentViewer(), nullptr);

    // Closing the viewer leaves the learner on the page, nothing selected.
    page->componentViewer()->close();
    // The page may let go of its viewer only once events have run, so the test polls for null
    // instead of checking straight after close().
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->componentViewer() == nullptr; }, 5000));
    EXPECT_FALSE(page->model().selectedComponent().has_value());
    EXPECT_EQ(page->componentViewer(), nullptr);

    // The study area's download button aims at the first downloadable component not yet on the device.
    auto *download = page->studyArea()->downloadButton();
    // Row 11 is the only one of the five that can be downloaded, so it is the target here even
    // though the primary button now points at 15.
    EXPECT_TRUE(download->isVisible());
    EXPECT_EQ(download->accessibleName(), QStringLiteral("Download Part 11"));
}

// One download is followed through every place that reports it: the store's record, the row's
// facts and labels, the study area's two buttons, and finally the address handed to the viewer.
TEST_F(LernitDetailPage, DownloadingFromARowStoresTheFileAndTheRowGoesOffline)
{
    makeSession(Start::SignedIn);
    const catalogue::LernitComponent slides = component(21, QStringLiteral("pdf"), file(21), true);
    setComponents(1005, {slides});
    open(catalogueLernit(1005));
    waitForPage();

    QTest::mouseClick(find<QPushButton>(QStringLiteral("component-download-21")), Qt::LeftButton);
    // The wait is on the store's record, which is the outcome that matters; settle then gives the
    // row time to redraw from it. Reading the row right after the click would race the transfer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return downloads->record(1005, 21).has_value(); }, 20000));
    settle();
    const study::ComponentRow *row = page->contentSection()->rows().first();
    EXPECT_TRUE(row->facts().contains(QStringLiteral("Offline")));
    EXPECT_EQ(find<QPushButton>(QStringLiteral("component-open-21"))->text(), QStringLiteral("Start Offline"));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("component-download-21"))->isVisible());
    // The Lernit's single component is now on the device, so the study area has nothing left to
    // download and hides its button.
    EXPECT_FALSE(page->studyArea()->downloadButton()->isVisible());
    EXPECT_EQ(page->studyArea()->primaryButton()->text(), QStringLiteral("Start Offline"));
    EXPECT_TRUE(downloads->localURL(*downloads->record(1005, 21)).has_value());

    QTest::mouseClick(page->studyArea()->primaryButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(navigator.viewerRequests.size(), 1);
    // Both sides are optionals, and two empty ones would compare equal. The check just before the
    // click, that the store has a local address, is what gives this comparison its meaning.
    EXPECT_EQ(navigator.viewerRequests.first().localURL, downloads->localURL(*downloads->record(1005, 21)));
}

// The component list itself loads well; it is the file behind it that the server does not have. A
// failed download is reported through the same componentError as a failed load, which is why the
// error body takes the place of the rows.
TEST_F(LernitDetailPage, AFailedDownloadShowsTheStoresMessageInsteadOfTheRows)
{
    makeSession(Start::SignedIn);
    const catalogue::LernitComponent missing
        = component(31, QStringLiteral("pdf"), server.url(QStringLiteral("/files/missing.pdf")), true);
    setComponents(1006, {missing});
    open(catalogueLernit(1006));
    waitForPage();
    QTest::mouseClick(find<QPushButton>(QStringLiteral("component-download-31")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->model().componentError().has_value(); }, 20000));
    settle();
    EXPECT_EQ(page->contentSection()->body(), Body::Error);
    EXPECT_FALSE(page->contentSection()->errorText().isEmpty());
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("lernit-try-again-button"))->isVisible());
    // A failed download is not a refusal, so the error body offers a plain retry and keeps the
    // enrolment button hidden.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("lernit-refresh-enrolments-button"))->isVisible());
    EXPECT_FALSE(downloads->record(1006, 31).has_value());

    // "Try Again" loads again; the new load clears the error.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("lernit-try-again-button")), Qt::LeftButton);
    // The retry fetches the component list and does not repeat the download, so the rows return
    // although the file is still missing on the server.
    waitForPage();
    EXPECT_EQ(page->contentSection()->body(), Body::Rows);
}

// A 403 sets componentAccessDenied as well as the error, and that flag swaps "Try Again" for the
// enrolment refresh. The second half checks that the next load drops both at its start.
TEST_F(LernitDetailPage, ARefusalOffersEnrolmentRefreshAndTheWebPageAndTheNextLoadClearsIt)
{
    makeSession(Start::SignedIn);
    setComponentFailure(1007, 403, R"({"message":"You are not enrolled in this Lernit.","code":"not_enrolled"})");
    open(catalogueLernit(1007));
    waitForPage();
    EXPECT_EQ(page->contentSection()->body(), Body::Error);
    EXPECT_TRUE(page->model().componentAccessDenied());
    EXPECT_TRUE(page->contentSection()->errorText().contains(QStringLiteral("not enrolled")));
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("lernit-refresh-enrolments-button"))->isVisible());
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("lernit-try-again-button"))->isVisible());
    auto *web = find<QPushButton>(QStringLiteral("lernit-open-on-web"));
    ASSERT_TRUE(web->isVisible());
    EXPECT_TRUE(web->text().startsWith(QStringLiteral("Open on ")));
    QTest::mouseClick(web, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), page->model().displayedLernit().webURL());

    // The delay of 400 holds the reply back so that the loading body can still be seen after
    // settle. With an immediate reply the rows might already be there.
    setComponents(1007, {component(71, QStringLiteral("pdf"), file(71), true)}, 400);
    page->model().retryComponents();
    // No events run between retryComponents and these checks, so the loading flag and the cleared
    // error must be set within the call itself, not when the reply arrives.
    EXPECT_TRUE(page->model().isLoadingComponents());
    EXPECT_FALSE(page->model().componentError().has_value());
    EXPECT_FALSE(page->model().componentAccessDenied());
    settle();
    EXPECT_EQ(page->contentSection()->body(), Body::Loading);
    waitForPage();
    EXPECT_EQ(page->contentSection()->body(), Body::Rows);
}

TEST_F(LernitDetailPage, AnEmptyListNamesTheEnrolmentState)
{
    // The enrolments are set before the session is made, because the account takes them over while
    // signing in; the assertion on enrolledLernitIDs confirms that 1008 got through.
    setEnrolled({1008});
    makeSession(Start::SignedIn);
    ASSERT_TRUE(auth->enrolledLernitIDs().contains(1008));
    setComponents(1008, {});
    setComponents(1009, {});
    open(catalogueLernit(1008));
    waitForPage();
    EXPECT_EQ(page->contentSection()->body(), Body::Empty);
    EXPECT_TRUE(page->contentSection()->showsEnrolledBadge());
    EXPECT_EQ(
        page->contentSection()->emptyText(), QStringLiteral("No components are currently available for this Lernit."));
    EXPECT_FALSE(page->contentSection()->showsOpenOnWeb());

    // The first page goes away before the second opens. From here on page refers to the new one,
    // while the session and the stores stay the same, so the differing text comes from the
    // enrolment alone.
    window.reset();
    open(catalogueLernit(1009));
    waitForPage();
    EXPECT_FALSE(page->contentSection()->showsEnrolledBadge());
    EXPECT_EQ(
        page->contentSection()->emptyText(), QStringLiteral("This Lernit is not included in your current enrolments."));
    EXPECT_TRUE(page->contentSection()->showsOpenOnWeb());
    // Without components there is nothing to start, but notes do not depend on them, so the note
    // button stays.
    EXPECT_FALSE(page->studyArea()->primaryButton()->isVisible());
    EXPECT_TRUE(page->studyArea()->noteButton()->isVisible());
}

// The page follows the session while it is open: restoring, signed in, signed out, signed in
// again. The request count goes 0, 1, 2, so each entry into the signed-in phase costs exactly one
// load and no duplicate.
TEST_F(LernitDetailPage, SigningInForcesALoadAndSigningOutEmptiesTheList)
{
    makeSession(Start::Restoring);
    setComponents(1010, {component(101, QStringLiteral("pdf"), file(101), true)});
    open(catalogueLernit(1010));
    // Waits for the details alone, as they need no session. The components are held back until the
    // restore has decided whether there is one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->model().didAttemptDetail(); }, 20000));
    settle();
    EXPECT_EQ(page->contentSection()->body(), Body::Restoring);
    EXPECT_EQ(learner->componentRequests.load(), 0);

    test::await(auth->restoreSession());
    waitForPage();
    EXPECT_EQ(learner->componentRequests.load(), 1);
    EXPECT_EQ(page->model().components().size(), 1);

    auth->resetLocalSignIn();
    settle();
    EXPECT_TRUE(page->model().components().isEmpty());
    EXPECT_FALSE(page->model().didLoadComponents());
    EXPECT_EQ(page->contentSection()->body(), Body::SignedOut);

    test::await(auth->signIn(account::AccountChoice::Current));
    ASSERT_EQ(auth->phase(), Phase::signedIn) << auth->errorMessage().value_or(QString()).toStdString();
    waitForPage();
    EXPECT_EQ(learner->componentRequests.load(), 2);
    EXPECT_EQ(page->model().components().size(), 1);
    EXPECT_EQ(page->contentSection()->body(), Body::Rows);
}

// A reply may count only if its session still lasts and no newer load has begun. The page is
// opened with a resume request for 111, so a stale reply wrongly accepted would show up twice: as
// a filled list and as an opened viewer.
TEST_F(LernitDetailPage, ALoadEndingAfterSignOutOrAfterANewerLoadChangesNothing)
{
    makeSession(Start::SignedIn);
    setComponents(1011, {component(111, QStringLiteral("pdf"), file(111), true)}, 600);
    open(catalogueLernit(1011), {760, 900}, std::nullopt, 111);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->model().isLoadingComponents(); }, 20000));
    auth->resetLocalSignIn();
    settle();
    // Ending the session lowers the loading flag at once, while the delayed reply is still on its
    // way.
    EXPECT_FALSE(page->model().isLoadingComponents());
    // Without this wait the checks below could pass merely because the reply had not arrived yet.
    ASSERT_TRUE(waitForComponentReplies()); // the slow reply arrives for a session that has ended
    settle();
    EXPECT_TRUE(page->model().components().isEmpty());
    EXPECT_FALSE(page->model().didLoadComponents());
    EXPECT_FALSE(page->model().componentError().has_value());
    EXPECT_FALSE(page->model().didHonourResume());
    EXPECT_TRUE(navigator.viewerRequests.isEmpty());

    // Two loads overlap: the older, slower one ends last and is dropped.
    test::await(auth->signIn(account::AccountChoice::Current));
    // The load begun by signing in meets the reply still staged with 111 and its delay of 600. The
    // quick reply with 112 is staged only after that load is under way, which makes the older load
    // the slower one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->model().isLoadingComponents(); }, 5000));
    setComponents(1011, {component(112, QStringLiteral("video"))});
    page->model().retryComponents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->model().isLoadingComponents(); }, 20000));
    ASSERT_EQ(page->model().components().size(), 1);
    EXPECT_EQ(page->model().components().first().id, 112);
    // Lets the older reply come in before the list is read a second time; the first reading showed
    // only that the newer load had finished.
    ASSERT_TRUE(waitForComponentReplies());
    settle();
    EXPECT_EQ(page->model().components().first().id, 112);
    EXPECT_FALSE(page->model().isLoadingComponents());
    EXPECT_TRUE(navigator.viewerRequests.isEmpty()); // 111 never came with the load that counted
}

// A resume request is used up by the first load that contains its component. Until then it stays
// pending, and afterwards further loads must not open the viewer again.
TEST_F(LernitDetailPage, TheResumeRequestOpensTheFirstMatchOnceAndWaitsWhenAbsent)
{
    makeSession(Start::SignedIn);
    catalogue::LernitComponent first = component(121, QStringLiteral("pdf"), file(121), true);
    catalogue::LernitComponent twin = component(121, QStringLiteral("video"));
    twin.title = QStringLiteral("Twin");
    setComponents(1012, {component(120, QStringLiteral("pdf")), first, twin});
    open(catalogueLernit(1012), {760, 900}, study::LernitCourseContext {501, QStringLiteral("Course")}, 121);
    waitForPage();
    ASSERT_EQ(navigator.viewerRequests.size(), 1);
    // Compares the whole component and not just its id, since the twin shares id 121 and differs
    // in kind and title. The earlier one in the list has to win.
    EXPECT_EQ(navigator.viewerRequests.first().component, first);
    EXPECT_EQ(navigator.viewerRequests.first().context.courseID, 501);
    EXPECT_EQ(navigator.viewerRequests.first().context.courseTitle, QStringLiteral("Course"));
    page->componentViewer()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->componentViewer() == nullptr; }, 5000));
    page->model().retryComponents();
    waitForPage();
    // Still one request after a second load that again contained 121: closing the viewer must not
    // bring it back.
    EXPECT_EQ(navigator.viewerRequests.size(), 1);

    // Absent from the load: pending until a later load brings it.
    navigator.viewerRequests.clear();
    // The navigator outlives the page, which is why its requests were cleared first; the counts
    // below then belong to the second page only.
    window.reset();
    setComponents(1013, {component(130, QStringLiteral("pdf"))});
    open(catalogueLernit(1013), {760, 900}, std::nullopt, 131);
    waitForPage();
    EXPECT_TRUE(navigator.viewerRequests.isEmpty());
    // A load without the wanted component must leave the request unhonoured, or the later load
    // that brings 131 would not open it.
    EXPECT_FALSE(page->model().didHonourResume());
    setComponents(1013, {component(130, QStringLiteral("pdf")), component(131, QStringLiteral("pdf"))});
    page->model().retryComponents();
    waitForPage();
    ASSERT_EQ(navigator.viewerRequests.size(), 1);
    EXPECT_EQ(navigator.viewerRequests.first().component.id, 131);
}

// A very long list must not build all its widgets at once: rows are made in batches as the learner
// scrolls, while the component count covers the full list from the start. Repeated ids must not
// merge rows.
TEST_F(LernitDetailPage, TenThousandRowsWithDuplicatesAndNoAddressesStillShow)
{
    makeSession(Start::SignedIn);
    // qEnvironmentVariableIntValue gives 0 for an unset or non-numeric variable, so 0 selects the
    // default. A smaller ROWS must still fill four batches for the checks at the end to hold.
    const int rowCount = qEnvironmentVariableIntValue("ROWS") ? qEnvironmentVariableIntValue("ROWS") : 10000;
    QList<catalogue::LernitComponent> many;
    for (int i = 0; i < rowCount; ++i) {
        // The ids run from 1000 to 9999 and then start over: i = 8999 gives 9999, i = 9000 gives
        // 1000 again. With 10000 rows the last thousand repeat the first thousand ids.
        catalogue::LernitComponent part = component(1000 + i % 9000, QStringLiteral("pdf"));
        // Every third size is negative: i = 0 gives -1, 1 gives 1, 2 gives 2, 3 gives -1 again.
        part.sizeBytes = i % 3 == 0 ? -1 : i;
        many.append(part);
    }
    setComponents(1014, many);
    open(catalogueLernit(1014));
    waitForPage();
    EXPECT_EQ(page->contentSection()->componentCount(), rowCount);
    // The first rows come with the page, the rest of the batch soon after.
    ASSERT_TRUE(waitForRows());
    ASSERT_EQ(page->contentSection()->rows().size(), study::LernitContentSection::rowBatch);
    EXPECT_FALSE(page->contentSection()->rows().first()->state().hasOpenButton);
    EXPECT_EQ(page->studyArea()->primaryButton()->accessibleName(), QStringLiteral("Start Part 1000"));

    // Scrolling towards the end makes the next batch.
    auto *scroll = find<QAbstractScrollArea>(QStringLiteral("lernit-scroll"));
    ASSERT_NE(scroll, nullptr);
    for (int round = 0; round < 3; ++round) {
        // The maximum is read anew in each round because every added batch makes the content
        // longer. One batch from the page and three from scrolling give the four expected below.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        ASSERT_TRUE(waitForRows());
        settle();
    }
    EXPECT_EQ(page->contentSection()->rows().size(), 4 * study::LernitContentSection::rowBatch);
    EXPECT_EQ(
        page->contentSection()->rows().last()->component().id, 1000 + 4 * study::LernitContentSection::rowBatch - 1);
}

// Qt appends a new widget to the end of the window's focus chain, so rows created after the page
// would be reached after everything else unless they are moved into place. The test walks the
// chain and compares it with the order on screen.
TEST_F(LernitDetailPage, RowsMadeAfterThePageKeepTheKeyboardOrderOfTheList)
{
    makeSession(Start::SignedIn);
    QList<catalogue::LernitComponent> parts;
    for (int i = 0; i < 200; ++i)
        parts.append(component(3000 + i, QStringLiteral("pdf"), file(3000 + i), i % 2 == 0));
    setComponents(1015, parts);
    open(catalogueLernit(1015));
    waitForPage();
    ASSERT_TRUE(waitForRows());
    const QList<study::ComponentRow *> &rows = page->contentSection()->rows();
    // Holds for either size of batch: all 200 rows if they fit into one, otherwise just the first
    // batch.
    ASSERT_EQ(rows.size(), std::min<qsizetype>(200, study::LernitContentSection::rowBatch));

    // From the control above the list, the focus chain runs through every row's shown buttons in
    // the list's order, and nothing else comes between them.
    QStringList expected;
    for (const study::ComponentRow *row : rows) {
        const qint64 id = row->component().id;
        // Within a row the open button comes before the download button, and this order of names
        // sets the order the chain has to match.
        for (const QString &name : {QStringLiteral("component-open-%1"), QStringLiteral("component-download-%1")}) {
            const QWidget *button = row->findChild<QWidget *>(name.arg(id));
            if (button && button->isVisible())
                expected.append(button->objectName());
        }
    }
    // Every part can be opened and every second one downloaded, so ten rows give fifteen names.
    // More names than rows proves that the comparison covers rows with two buttons.
    ASSERT_GT(expected.size(), rows.size());
    // Serves as the starting point just ahead of the list. A hidden widget keeps its place in the
    // focus chain, so it works whether or not the button is showing.
    auto *start = find<QWidget>(QStringLiteral("lernit-try-again-button"));
    ASSERT_NE(start, nullptr);
    QStringList chain;
    // The chain is circular, so coming back to the start ends the walk. It also stops once as many
    // names as expected are collected, so what follows the list is not compared.
    for (QWidget *next = start->nextInFocusChain(); next != start && chain.size() < expected.size();
         next = next->nextInFocusChain()) {
        // Containers, labels and hidden buttons are in the chain too; only visible widgets that
        // the Tab key can reach count as stops.
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible())
            chain.append(next->objectName());
    }
    EXPECT_EQ(chain, expected);
    // Each row still names itself to assistive technology.
    for (const study::ComponentRow *row : rows)
        EXPECT_FALSE(row->findChild<QWidget *>(QStringLiteral("component-open-%1").arg(row->component().id))
                         ->accessibleName()
                         .isEmpty());
}
