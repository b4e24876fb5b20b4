// Opening a bookmark: a whole Lernit shows its page; a place in a component opens the viewer from
// the downloaded file (offline, signed out) or from the platform's component list, else says why.

#include "StudyViewerFixture.h"
#include "study/viewer/BookmarkedStudyView.h"
#include "study/viewer/LernitComponentViewer.h"
#include "support/Await.h"
#include "support/TestNavigator.h"
#include "support/TestPdf.h"
#include "ui/views/ClampedText.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QPointer>

namespace {

using learning::LearningAnchor;
using study::BookmarkedStudyView;

// Lernit 120 and course 7 are fixed here, and the tests below download files and stub component
// lists under the same 120. A test varies only the anchor and the component title; left out, the
// title stays empty, and the view has to fall back on the Lernit's title.
learning::AnchoredBookmark makeBookmark(LearningAnchor anchor, std::optional<QString> componentTitle = {})
{
    learning::AnchoredBookmark bookmark;
    bookmark.lernitID = 120;
    bookmark.lernitTitle = QStringLiteral("Entropy and Information");
    bookmark.anchor = anchor;
    bookmark.componentTitle = std::move(componentTitle);
    bookmark.courseID = 7;
    return bookmark;
}

// The session is a template argument because gtest default-constructs its fixtures, while the base
// class needs to know at construction whether it runs signed in. The two aliases below turn one
// set of helpers into a signed-out and a signed-in suite.
template <apptest::Session kSession> class BookmarkFixture : public studytest::StudyViewerFixture
{
protected:
    BookmarkFixture() : studytest::StudyViewerFixture(kSession)
    {
        deck = test::TestPdf::bytes(3);
        // Any numeric id gets the same three-page deck, so pdf(1), pdf(3) and pdf(5) differ in id,
        // title and address but not in content. The deck is filled before the route exists, as the
        // handler reads it on each request.
        server.server().Get(R"(/files/(\d+)\.pdf)", [this](const httplib::Request &, httplib::Response &response) {
            // The length is passed along because PDF bytes may contain zeros, at which a plain C
            // string would end.
            response.set_content(std::string(deck.constData(), size_t(deck.size())), "application/pdf");
        });
    }

    catalogue::LernitComponent pdf(qint64 id) const
    {
        catalogue::LernitComponent component;
        component.id = id;
        component.type = QStringLiteral("pdf");
        component.title = QStringLiteral("Deck ") + QString::number(id);
        component.downloadable = true;
        component.downloadURL = server.url(QStringLiteral("/files/%1.pdf").arg(id));
        return component;
    }

    // Waits for the download to finish, so the order of calls is the order in which downloads
    // complete; the sibling test counts on that. A failed assertion here leaves only this helper,
    // not the test that called it.
    void download(qint64 lernitID, const catalogue::LernitComponent &component)
    {
        const auto done = test::await(downloads->download(component, lernitID, QStringLiteral("Entropy")));
        ASSERT_TRUE(done.ok()) << done.error().message().toStdString();
    }

    // Returns without waiting for an outcome. Tests that open a component call waitForOutcome
    // next, while the whole-Lernit and title tests check what is there straight away.
    BookmarkedStudyView *open(const learning::AnchoredBookmark &bookmark)
    {
        navigator.accountSheet = test::TestNavigator::AccountSheet::Shown;
        view = std::make_unique<BookmarkedStudyView>(bookmark, environment(), navigator);
        view->resize(1000, 700);
        view->show();
        return view.get();
    }

    // Ends on a component or on an error message, so true does not mean that opening worked; each
    // test still checks which of the two it got.
    bool waitForOutcome()
    {
        return waitUntil([&] { return view->component() || view->errorMessage(); });
    }

    QAbstractButton *button(const QString &name) const { return view->findChild<QAbstractButton *>(name); }

    QByteArray deck;
    test::TestNavigator navigator;
    // Declared after the navigator it is given, so it is destroyed first and never outlives it.
    std::unique_ptr<BookmarkedStudyView> view;
};

using SignedOutBookmark = BookmarkFixture<apptest::Session::SignedOut>;
using SignedInBookmark = BookmarkFixture<apptest::Session::SignedIn>;

TEST_F(SignedOutBookmark, WholeLernitShowsItsPageFromTheBookmarkAlone)
{
    open(makeBookmark(LearningAnchor::lernit()));
    // Checked without any wait: the request for the page has to be made by the time open returns.
    ASSERT_EQ(navigator.requests.size(), 1);
    EXPECT_EQ(navigator.requests.first().backButtonLabel, QStringLiteral("Back to Lernits"));
    EXPECT_FALSE(navigator.requests.first().course);
    EXPECT_FALSE(navigator.requests.first().resumeComponentID);
    const catalogue::Lernit &lernit = navigator.requests.first().lernit;
    EXPECT_EQ(lernit.id(), 120);
    EXPECT_EQ(lernit.displayTitle(), QStringLiteral("Entropy and Information"));
    // A bookmark carries an id and a title but no summary or image, so these stay empty instead of
    // being fetched, which the request count of 0 below confirms.
    EXPECT_TRUE(lernit.summary().isEmpty());
    EXPECT_FALSE(lernit.imageURL());
    EXPECT_TRUE(lernit.isLernit());
    EXPECT_NE(view->findChild<QWidget *>(QStringLiteral("lernit-page-120")), nullptr);
    EXPECT_EQ(session.platform.requestCount(), 0);
}

TEST_F(SignedOutBookmark, DownloadedComponentOpensOfflineWithItsLernitsDownloads)
{
    // The order 1, 5, 3 tests two rules at once: 5 belongs to Lernit 121 and has to be left out,
    // and 3 came after 1, so the expected siblings are 3, 1.
    download(120, pdf(1));
    download(121, pdf(5)); // another Lernit's
    download(120, pdf(3));
    // Taken after the downloads, so that the comparison at the end counts only requests caused by
    // opening the bookmark.
    const int platformRequests = session.platform.requestCount();
    open(makeBookmark(LearningAnchor::documentPage(3, 2)));
    ASSERT_TRUE(waitForOutcome());
    ASSERT_TRUE(view->component());
    EXPECT_EQ(view->component()->id, 3);
    ASSERT_TRUE(view->localURL());
    EXPECT_TRUE(view->localURL()->isLocalFile());
    QList<qint64> siblings;
    for (const auto &each : view->siblings())
        siblings.append(each.id);
    // The downloads list keeps the newest first.
    EXPECT_EQ(siblings, (QList<qint64> {3, 1}));
    ASSERT_NE(view->viewer(), nullptr);
    EXPECT_EQ(view->viewer()->initialAnchor(), LearningAnchor::documentPage(3, 2));
    EXPECT_EQ(view->viewer()->context()->courseID, 7);
    EXPECT_FALSE(view->viewer()->context()->courseTitle);
    EXPECT_EQ(session.platform.requestCount(), platformRequests);
}

TEST_F(SignedOutBookmark, MissingFileAsksToSignInThenOpensAfterTheAccountSheet)
{
    download(120, pdf(3));
    const auto record = downloads->record(120, 3);
    ASSERT_TRUE(record);
    const QString path = *downloads->localPath(*record);
    const QString aside = path + QStringLiteral(".aside");
    // Renaming the file keeps the download's record but leaves nothing at its path. Being signed
    // out, the view cannot turn to the platform's list either, which leads to the sign-in message.
    ASSERT_TRUE(QFile::rename(path, aside));

    open(makeBookmark(LearningAnchor::component(3), QStringLiteral("Deck 3")));
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(view->errorMessage(),
        QStringLiteral("Sign in to open this Lernit, or download the document for offline access."));
    EXPECT_TRUE(button(QStringLiteral("bookmark-sign-in"))->isVisible());
    EXPECT_TRUE(button(QStringLiteral("bookmark-try-again"))->isVisible());
    EXPECT_EQ(view->findChild<ui::ClampedText *>(QStringLiteral("bookmark-title"))->text(), QStringLiteral("Deck 3"));

    button(QStringLiteral("bookmark-sign-in"))->click();
    ASSERT_EQ(navigator.sheets.size(), 1);
    // The file has to be back before the sheet closes, because closing starts the second attempt.
    // The session is still signed out, so that attempt can succeed only from the file.
    ASSERT_TRUE(QFile::rename(aside, path));
    ASSERT_TRUE(navigator.sheets.first());
    navigator.sheets.first()->close(); // the sheet closed: open runs again by itself
    // Waits for the component itself, because waitForOutcome would also be satisfied by the error
    // message of the first attempt.
    ASSERT_TRUE(waitUntil([&] { return view->component().has_value(); }));
    EXPECT_EQ(view->component()->id, 3);
    EXPECT_FALSE(view->errorMessage());
}

TEST_F(SignedOutBookmark, WithoutAComponentTitleTheLernitTitleShows)
{
    open(makeBookmark(LearningAnchor::videoTimestamp(4, 12)));
    EXPECT_EQ(view->findChild<ui::ClampedText *>(QStringLiteral("bookmark-title"))->text(),
        QStringLiteral("Entropy and Information"));
}

TEST_F(SignedInBookmark, AComponentNoLongerListedSaysSoWithOnlyTryAgain)
{
    // The reply is a success that lists only component 1, while the bookmark asks for 3. That
    // separates a missing item from a failed request, and signing in would not help, so only
    // trying again is offered.
    session.platform.get("/api/v1/lernits/120/components",
        session.platform.status(200, R"({"data":[{"id":1,"title":"A","type":"video"}]})", {}, "application/json"));
    open(makeBookmark(LearningAnchor::component(3)));
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(view->errorMessage(), QStringLiteral("This item is no longer available in the Lernit."));
    EXPECT_FALSE(button(QStringLiteral("bookmark-sign-in"))->isVisible());
    EXPECT_TRUE(button(QStringLiteral("bookmark-try-again"))->isVisible());
}

TEST_F(SignedInBookmark, ListedComponentStreamsWithTheWholeListAround)
{
    // The two raw strings join into one JSON list. Component 3 is its second entry, hence index 1
    // below, and nothing was downloaded, so there is no local address.
    session.platform.get("/api/v1/lernits/120/components",
        session.platform.status(200,
            R"({"data":[{"id":1,"title":"A","type":"video","stream_url":"https://cdn.varnel.example/a.mp4"},)"
            R"({"id":3,"title":"B","type":"notebook","stream_url":"https://varnel.example/nb/3"}]})",
            {}, "application/json"));
    open(makeBookmark(LearningAnchor::component(3)));
    ASSERT_TRUE(waitForOutcome());
    ASSERT_TRUE(view->component()) << view->errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(view->component()->id, 3);
    EXPECT_FALSE(view->localURL());
    EXPECT_EQ(view->siblings().size(), 2);
    ASSERT_NE(view->viewer(), nullptr);
    EXPECT_EQ(view->viewer()->currentIndex(), 1);
}

TEST_F(SignedInBookmark, AFailedRequestShowsItsSentence)
{
    session.platform.get("/api/v1/lernits/120/components", session.platform.status(500));
    open(makeBookmark(LearningAnchor::component(3)));
    ASSERT_TRUE(waitForOutcome());
    // Stops the test before the next line dereferences an empty optional. The wording is left
    // open; there only has to be some.
    ASSERT_TRUE(view->errorMessage());
    EXPECT_FALSE(view->errorMessage()->isEmpty());
    EXPECT_FALSE(view->component());
}

} // namespace
