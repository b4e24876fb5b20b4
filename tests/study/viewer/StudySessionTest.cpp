// The study session's rules without any widget: steps, start places, opening records, switches,
// citations, search and when positions are written, against the real stores and their files.

#include "study/viewer/StudySession.h"

#include "StudyViewerFixture.h"
#include "study/pdf/DocumentStudyLoader.h"
#include "study/viewer/AIStudyContext.h"
#include "support/TestPdf.h"

#include <QSignalSpy>

namespace {

using learning::LearningAnchor;
using study::StudySession;

// Runs a StudySession without widgets on a lernit of three components, video, pdf, video, and
// looks at its getters, its signals and the stores behind it. A session is opened on one
// component, records the opening in prepare(), and then takes pages, times, marks and citations
// for the current component. Switching writes what is pending, moves the session and its AI study
// context to the target and drops what belonged to the old component. Destroying the session
// writes pending positions as well.
catalogue::LernitComponent makeSessionComponent(qint64 id, const QString &type)
{
    catalogue::LernitComponent component;
    component.id = id;
    component.type = type;
    component.title = QStringLiteral("Part ") + QString::number(id);
    return component;
}

// Offers a three-part study order, a served twelve-page document and a helper that opens sessions
// on the shared stores. Sessions opened in one test therefore see each other's records.
class StudySessionTest : public studytest::StudyViewerFixture
{
protected:
    StudySessionTest()
    {
        deck = test::TestPdf::bytes(12);
        server.get("/files/deck.pdf", [this](const httplib::Request &, httplib::Response &response) {
            // The length is passed along because PDF data may contain zero bytes, at which a plain
            // C string would end.
            response.set_content(std::string(deck.constData(), size_t(deck.size())), "application/pdf");
        });
        // The context gets no course id, so position keys and bookmark lookups in these tests use
        // an empty course.
        context.lernitID = 120;
        context.lernitTitle = QStringLiteral("Entropy and Information");
        context.orderedComponents = {video1, pdf2, video3};
    }

    // Passing no context opens the component on its own: it can be shown, but it has no neighbours
    // and leaves no records.
    std::unique_ptr<StudySession> open(const catalogue::LernitComponent &component,
        std::optional<study::ComponentStudyContext> inContext, std::optional<LearningAnchor> anchor = {})
    {
        return std::make_unique<StudySession>(
            component, std::nullopt, std::move(inContext), std::move(anchor), environment());
    }

    learning::LearningPositionKey key(qint64 componentID) const { return {std::nullopt, 120, componentID}; }

    QByteArray deck;
    catalogue::LernitComponent video1 = makeSessionComponent(1, QStringLiteral("video"));
    catalogue::LernitComponent pdf2 = makeSessionComponent(2, QStringLiteral("pdf"));
    catalogue::LernitComponent video3 = makeSessionComponent(3, QStringLiteral("video"));
    study::ComponentStudyContext context;
};

// The neighbours come from the component's place in the study order: the pdf at index 1 lies
// between 1 and 3, and the two ends lack one side. A component missing from the order, such as 9,
// has no index and no neighbours, just like a session without a context.
TEST_F(StudySessionTest, StepsFollowTheStudyOrder)
{
    struct Case
    {
        catalogue::LernitComponent component;
        bool inContext;
        // Counts from 0, so the first component's index must be told apart from having none.
        std::optional<qsizetype> index;
        std::optional<qint64> previous;
        std::optional<qint64> next;
    };
    const QList<Case> cases {
        {video1, true, 0, {}, 2},
        {pdf2, true, 1, 1, 3},
        {video3, true, 2, 2, {}},
        {makeSessionComponent(9, QStringLiteral("video")), true, {}, {}, {}},
        {pdf2, false, {}, {}, {}},
    };
    for (const Case &c : cases) {
        const auto session = open(c.component, c.inContext ? std::optional(context) : std::nullopt);
        // Reduces a neighbour to its id, keeping an absent one empty, so that it can be compared
        // with the table.
        const auto id = [](const std::optional<catalogue::LernitComponent> &component) {
            return component ? std::optional(component->id) : std::nullopt;
        };
        EXPECT_EQ(session->currentIndex(), c.index) << c.component.id << " in context " << c.inContext;
        EXPECT_EQ(id(session->previousComponent()), c.previous) << c.component.id << " in context " << c.inContext;
        EXPECT_EQ(id(session->nextComponent()), c.next) << c.component.id << " in context " << c.inContext;
    }
}

// An anchor counts when it names the component being opened and holds a place of the kind asked
// for; otherwise the saved place is used. With 30 seconds saved for video 1, an anchor at 12
// seconds in component 1 starts at 12, but the same moment in component 3 starts at 30. Video 3
// has nothing saved and a foreign anchor, so both its places are empty.
TEST_F(StudySessionTest, StartsAtTheAnchorOfItsOwnComponentElseTheSavedPlace)
{
    {
        // Saves the places through a separate StudyRecords that is gone before the sessions open;
        // they find the places in the shared stores.
        study::StudyRecords records(environment());
        records.recordVideoPosition(context, video1, 30, 100, study::StudyRecords::Report::Pause);
        records.recordDocumentPage(context, pdf2, 4, 12);
        records.flush();
    }
    struct Case
    {
        catalogue::LernitComponent component;
        std::optional<LearningAnchor> anchor;
        std::optional<double> videoStart;
        std::optional<int> documentPage;
    };
    const QList<Case> cases {
        {video1, LearningAnchor::videoTimestamp(1, 12), 12, {}},
        {video1, LearningAnchor::videoTimestamp(3, 12), 30, {}},
        {video1, LearningAnchor::component(1), 30, {}},
        {video1, {}, 30, {}},
        {pdf2, LearningAnchor::documentPage(2, 9), {}, 9},
        {pdf2, LearningAnchor::documentPage(1, 9), {}, 4},
        // Each place reads the anchor of its own kind.
        {pdf2, LearningAnchor::videoTimestamp(2, 5), 5, 4},
        {video3, LearningAnchor::documentPage(2, 9), {}, {}},
    };
    for (const Case &c : cases) {
        const auto session = open(c.component, context, c.anchor);
        const QString anchor = c.anchor ? c.anchor->title() : QStringLiteral("none");
        EXPECT_EQ(session->videoStartAt(), c.videoStart) << c.component.id << " " << anchor.toStdString();
        EXPECT_EQ(session->documentStartPage(), c.documentPage) << c.component.id << " " << anchor.toStdString();
    }
}

// Creating a session writes no position; prepare() does. A second prepare() a minute later must
// not move lastOpenedAt, or showing the viewer again would count as another opening.
TEST_F(StudySessionTest, PreparingRecordsTheOpeningOnceAndNothingWithoutAContext)
{
    const auto session = open(video1, context);
    EXPECT_FALSE(positions->position(key(1)));
    session->prepare();
    ASSERT_TRUE(positions->position(key(1)));
    // Copied by value, since advanceClock changes the time the shared pointer refers to.
    const QDateTime opened = *clock;
    EXPECT_EQ(positions->position(key(1))->lastOpenedAt, opened);
    advanceClock(60'000);
    session->prepare(); // shown again: the record stands
    EXPECT_EQ(positions->position(key(1))->lastOpenedAt, opened);

    const auto outside = open(video1, std::nullopt);
    outside->prepare();
    outside->toggleBookmark();
    outside->setCompleted(false);
    outside->recordVideoPosition(video1, 40, 100, true);
    // The one position is from the first session; the session without a context added none.
    EXPECT_EQ(positions->positions().size(), 1);
    EXPECT_TRUE(bookmarks->bookmarks().isEmpty());
    EXPECT_FALSE(outside->isBookmarkSet());
}

// Fills the session with state of the old component first: a start anchor, a pending page, a
// search, a selection and a citation. The checks after the switch would prove little if these had
// been empty from the start.
TEST_F(StudySessionTest, SwitchFlushesThenMovesEverythingToTheTarget)
{
    const auto session = open(pdf2, context, LearningAnchor::documentPage(2, 5));
    session->prepare();
    session->recordPage(2, 12); // the first write of the run goes out
    advanceClock(1000);
    session->recordPage(7, 12); // within the write interval: pending
    // Makes sure page 7 really is unwritten, since otherwise the switch would have nothing to
    // flush.
    ASSERT_TRUE(positions->hasUnwrittenChanges());
    session->setSearchTerm(QStringLiteral("entropy"));
    session->toggleSearchField();
    session->setSelection(QStringLiteral("bits"), 7);
    session->aiStudy()->setNavigationRequest(study::StudyNavigationRequest::toPage(2, 3));
    ASSERT_EQ(session->navigationPage(), 3);

    // What the viewer sees when told of the switch: the target in place, its preparation not yet
    // started; then the change of what the controls show.
    QStringList heard;
    // Stays empty if the signal never comes, which the later comparison with false would catch.
    std::optional<bool> openedAtSwitch;
    QObject::connect(session.get(), &StudySession::componentSwitched, session.get(), [&] {
        heard << QStringLiteral("switched");
        // Looks inside the signal, because the opening record exists once switchComponent has
        // returned and the order could no longer be seen.
        openedAtSwitch = positions->position(key(3)).has_value();
        EXPECT_EQ(session->current().id, 3);
    });
    QObject::connect(session.get(), &StudySession::changed, session.get(), [&] { heard << QStringLiteral("changed"); });
    session->switchComponent(session->nextComponent());

    EXPECT_FALSE(positions->hasUnwrittenChanges());
    // A second store on the same folder reads the files afresh, so page 7 is shown to be on disk
    // and not merely in the first store's memory.
    learning::LearningPositionStore reread(folder.path() + QStringLiteral("/data"));
    EXPECT_EQ(reread.position(key(2))->documentPage, 7);
    ASSERT_FALSE(heard.isEmpty());
    EXPECT_EQ(heard.first(), QStringLiteral("switched"));
    EXPECT_TRUE(heard.contains(QStringLiteral("changed")));
    EXPECT_EQ(openedAtSwitch, false);
    EXPECT_TRUE(positions->position(key(3))); // its opening record
    EXPECT_EQ(session->current().id, 3);
    // The component the session was opened with stays 2; current() is the one that follows the
    // switch.
    EXPECT_EQ(session->component().id, 2);
    EXPECT_EQ(session->searchTerm(), QString());
    EXPECT_FALSE(session->showsSearchField());
    EXPECT_FALSE(session->initialAnchor());
    EXPECT_FALSE(session->navigationPage());
    EXPECT_EQ(session->aiStudy()->component().id, 3);
    EXPECT_FALSE(session->aiStudy()->selection());
    EXPECT_FALSE(session->aiStudy()->currentPage());
}

// Either gap makes the switch do nothing and send no signal: no target, as at the end of the study
// order, or a target but no context to move within.
TEST_F(StudySessionTest, NoSwitchWithoutATargetOrAContext)
{
    struct Case
    {
        bool inContext;
        std::optional<catalogue::LernitComponent> target;
    };
    const QList<Case> cases {{true, std::nullopt}, {false, video3}};
    for (const Case &c : cases) {
        const auto session = open(video1, c.inContext ? std::optional(context) : std::nullopt);
        QSignalSpy switched(session.get(), &StudySession::componentSwitched);
        session->switchComponent(c.target);
        EXPECT_EQ(session->current().id, 1) << "in context " << c.inContext;
        EXPECT_EQ(switched.count(), 0) << "in context " << c.inContext;
    }
}

// The session serves a request when it names the current component and a page. It then empties the
// request and raises the token, which lets a viewer notice a second jump to the same page: page 6
// twice gives tokens 1 and 2.
TEST_F(StudySessionTest, CitationsMoveOnlyTheCurrentComponentsPages)
{
    const auto session = open(pdf2, context);
    QSignalSpy requested(session.get(), &StudySession::navigationRequested);
    study::AIStudyContext &ai = *session->aiStudy();

    ai.setNavigationRequest(study::StudyNavigationRequest::toPage(2, 6));
    EXPECT_EQ(session->navigationPage(), 6);
    EXPECT_EQ(session->navigationToken(), 1u);
    EXPECT_FALSE(ai.navigationRequest()); // taken
    // The same page again moves there again.
    ai.setNavigationRequest(study::StudyNavigationRequest::toPage(2, 6));
    EXPECT_EQ(session->navigationToken(), 2u);
    EXPECT_EQ(requested.count(), 2);

    // One request for another component, one for a moment in the current component and one without
    // any place. None moves the page or the token, and each stays in the context.
    for (const study::StudyNavigationRequest &other : {study::StudyNavigationRequest::toPage(3, 4),
             study::StudyNavigationRequest::toMoment(2, 12), study::StudyNavigationRequest {2}}) {
        ai.setNavigationRequest(other);
        EXPECT_EQ(session->navigationPage(), 6);
        EXPECT_EQ(session->navigationToken(), 2u);
        EXPECT_EQ(ai.navigationRequest(), other); // left for whoever serves it
    }
    EXPECT_EQ(requested.count(), 2);
}

TEST_F(StudySessionTest, BookmarkAndCompletionChangeWhatTheControlsShow)
{
    const auto session = open(video1, context);
    session->prepare();
    // Gives the bookmark its place: the toggle below anchors at 40 seconds.
    session->recordVideoPosition(video1, 40, 100, true);
    QSignalSpy changed(session.get(), &StudySession::changed);

    session->toggleBookmark();
    EXPECT_TRUE(session->isBookmarkSet());
    EXPECT_TRUE(bookmarks->bookmark(std::nullopt, 120, LearningAnchor::videoTimestamp(1, 40)));
    // A lower bound, as the test asks that the controls be told and not how often.
    EXPECT_GE(changed.count(), 1);
    session->toggleBookmark();
    EXPECT_FALSE(session->isBookmarkSet());

    const int before = int(changed.count());
    const bool shown = session->isCompletionShown();
    // Passes the state shown now, and the session turns it into the opposite.
    session->setCompleted(shown);
    EXPECT_EQ(session->isCompletionShown(), !shown);
    EXPECT_GT(changed.count(), before);
}

// The search button waits for a loaded document, whereas the field follows the learner's toggle as
// long as the component is a pdf. That is why the field can show before loading while the button
// does not.
TEST_F(StudySessionTest, SearchIsOfferedForAReadyDocumentOnly)
{
    catalogue::LernitComponent deckComponent = pdf2;
    deckComponent.downloadURL = server.url(QStringLiteral("/files/deck.pdf"));
    // The study order must hold the same component as the session, download address included.
    context.orderedComponents[1] = deckComponent;
    const auto session = open(deckComponent, context);
    QSignalSpy documentStates(session.get(), &StudySession::documentStateChanged);
    EXPECT_FALSE(session->searchButtonShown());
    session->toggleSearchField();
    EXPECT_TRUE(session->searchFieldShown());
    session->prepare();
    // Loading finishes through the event loop, so the test has to keep it running; if the document
    // never gets ready, the loader's message is printed.
    ASSERT_TRUE(waitUntil([&] {
        return session->documentLoader()->state().phase == study::DocumentStudyLoader::Phase::Ready;
    })) << session->documentLoader()->state().message.toStdString();
    EXPECT_TRUE(session->searchButtonShown());
    EXPECT_GE(documentStates.count(), 2); // loading, then ready
    // The study context has the document by the time the session tells of it.
    EXPECT_EQ(session->aiStudy()->document(), session->documentLoader()->state().document);

    QSignalSpy terms(session.get(), &StudySession::searchTermChanged);
    session->setSearchTerm(QStringLiteral("entropy"));
    EXPECT_EQ(terms.count(), 1);
    EXPECT_EQ(session->searchTerm(), QStringLiteral("entropy"));

    // A video offers neither, whatever the learner toggled.
    session->switchComponent(video3);
    EXPECT_FALSE(session->searchButtonShown());
    EXPECT_FALSE(session->aiStudy()->document());
    session->toggleSearchField();
    // One toggle turns it on, so the switch had cleared the earlier one. The field still stays
    // hidden because the current component is a video.
    EXPECT_TRUE(session->showsSearchField());
    EXPECT_FALSE(session->searchFieldShown());
}

// Page 2 is written at once and page 9, a second later, is held back by the interval. Destroying
// the session must write it, or the learner would come back to page 2.
TEST_F(StudySessionTest, EndingTheSessionWritesThePendingPage)
{
    auto session = open(pdf2, context);
    session->recordPage(2, 12);
    advanceClock(1000);
    session->recordPage(9, 12);
    ASSERT_TRUE(positions->hasUnwrittenChanges());
    session.reset();
    EXPECT_FALSE(positions->hasUnwrittenChanges());
    // Reads the folder with a new store to show that page 9 reached the disk.
    learning::LearningPositionStore reread(folder.path() + QStringLiteral("/data"));
    EXPECT_EQ(reread.position(key(2))->documentPage, 9);
}

} // namespace
