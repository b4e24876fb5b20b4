// The viewer's video side with a real MP4 made by ffmpeg and played by Qt Multimedia on
// GStreamer: which address plays, where it starts, and that reports land on the component that
// played them, also while a player goes away after a switch or with the viewer.

#include "StudyViewerFixture.h"
#include "study/media/VideoStudyPlayer.h"
#include "study/viewer/LernitComponentViewer.h"
#include "support/MissingPeer.h"
#include "support/TestNavigator.h"
#include "support/TestVideo.h"

#include <QAbstractButton>

namespace {

using learning::LearningAnchor;
using study::LernitComponentViewer;
using study::VideoStudyPlayer;

// Plays a generated 12-second file in a viewer opened on the first of two video components, then
// compares the player with the position store. The store comes from the fixture and outlives the
// viewer, so a test can fill it before open() and read it after a switch or a close. Tests that
// seek or check a position first wait until the player's reports are open.
class VideoViewerTest : public studytest::StudyViewerFixture
{
protected:
    void SetUp() override
    {
        video = test::TestVideo::make({.seconds = 12});
        if (!video.ok())
            VARNEL_MISSING_PEER(video.error.toStdString());
    }

    catalogue::LernitComponent videoComponent(qint64 id) const
    {
        catalogue::LernitComponent component;
        component.id = id;
        component.type = QStringLiteral("video");
        component.title = QStringLiteral("Lecture ") + QString::number(id);
        // The remote addresses are set although the local file should play, so the address check
        // proves a preference and not a lack of choice.
        component.streamURL = QUrl(QStringLiteral("https://cdn.varnel.example/lecture.m3u8"));
        component.downloadURL = QUrl(QStringLiteral("https://files.varnel.example/lecture.mp4"));
        return component;
    }

    study::ComponentStudyContext context() const
    {
        study::ComponentStudyContext context;
        context.lernitID = 120;
        context.lernitTitle = QStringLiteral("Entropy");
        context.orderedComponents = {videoComponent(1), videoComponent(2)};
        return context;
    }

    void open(std::optional<LearningAnchor> anchor = {})
    {
        viewer = std::make_unique<LernitComponentViewer>(
            videoComponent(1), video.url(), context(), anchor, environment(), navigator);
        viewer->resize(900, 640);
        viewer->show();
    }

    VideoStudyPlayer *player() const
    {
        // Looked up anew on each call, because a switch of component can replace the player; a
        // stored pointer could dangle.
        return viewer->findChild<VideoStudyPlayer *>(QStringLiteral("component-video-player"));
    }

    bool waitForReports()
    {
        // The player may be missing at first, so the condition tests for it before asking; loading
        // gets up to 30 seconds.
        return waitUntil([&] { return player() && player()->reportsOpen(); }, 30'000);
    }

    test::TestVideo video;
    test::TestNavigator navigator;
    // Declared last, so it is destroyed before the navigator and the video it was given.
    std::unique_ptr<LernitComponentViewer> viewer;
};

TEST_F(VideoViewerTest, DownloadedVideoPlaysItsFileAtTheSavedMoment)
{
    // The key is course, Lernit, component. The saved moment, 6 of 12 seconds, must be in the
    // store before open() for the viewer to start there.
    core::discardResult(positions->recordVideoProgress({std::nullopt, 120, 1}, videoComponent(1),
                            learning::LearningPositionStore::Write::Now, 6, 12),
        "checked below");
    open();
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(player()->url(), video.url());
    ASSERT_TRUE(waitForReports()) << player()->notice().toStdString();
    EXPECT_TRUE(player()->didSeekToStart());
    // The tolerance allows for where the seek lands and for playback that has moved on since.
    EXPECT_NEAR(player()->positionSeconds(), 6, 0.6);
}

TEST_F(VideoViewerTest, AnchorOfThisComponentBeatsTheSavedMoment)
{
    core::discardResult(positions->recordVideoProgress({std::nullopt, 120, 1}, videoComponent(1),
                            learning::LearningPositionStore::Write::Now, 6, 12),
        "checked below");
    // The accepted range, 7.9 to 9.1, does not overlap the one around the saved 6 seconds, so
    // starting at the saved moment fails.
    open(LearningAnchor::videoTimestamp(1, 8.5));
    ASSERT_TRUE(waitForReports()) << player()->notice().toStdString();
    EXPECT_NEAR(player()->positionSeconds(), 8.5, 0.6);
}

TEST_F(VideoViewerTest, SwitchRecordsThePauseForThePlayedComponentOnly)
{
    open();
    ASSERT_TRUE(waitForReports()) << player()->notice().toStdString();
    player()->seekTo(7);
    // The switch records the player's position, so the seek must have arrived first.
    ASSERT_TRUE(waitUntil([&] { return std::abs(player()->positionSeconds() - 7) < 0.6; }));

    viewer->findChild<QAbstractButton *>(QStringLiteral("component-next"))->click();
    // Read without waiting: the pause has to be in the store by the time the click returns.
    const auto first = positions->position({std::nullopt, 120, 1});
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->videoResumeSeconds);
    EXPECT_NEAR(*first->videoResumeSeconds, 7, 0.6);
    EXPECT_FALSE(positions->hasUnwrittenChanges()); // the pause was written at once
    const auto second = positions->position({std::nullopt, 120, 2});
    ASSERT_TRUE(second);
    // The second component has its opening record, but the first one's pause must not have landed
    // in it.
    EXPECT_FALSE(second->videoResumeSeconds);
    EXPECT_EQ(viewer->current().id, 2);
}

TEST_F(VideoViewerTest, ClosingTheViewerRecordsThePause)
{
    open();
    ASSERT_TRUE(waitForReports()) << player()->notice().toStdString();
    player()->seekTo(4);
    ASSERT_TRUE(waitUntil([&] { return std::abs(player()->positionSeconds() - 4) < 0.6; }));
    // Destroys the viewer directly, without Done, so recording the pause must not depend on that
    // button.
    viewer.reset();
    const auto first = positions->position({std::nullopt, 120, 1});
    ASSERT_TRUE(first && first->videoResumeSeconds);
    EXPECT_NEAR(*first->videoResumeSeconds, 4, 0.6);
}

TEST_F(VideoViewerTest, APlayerClosedBeforeItLoadedRecordsNothing)
{
    open();
    // No wait stands between open() and this line, so the player has no real position yet.
    // Recording one would leave a resume time that nobody reached.
    viewer.reset(); // before the media loaded
    const auto first = positions->position({std::nullopt, 120, 1});
    ASSERT_TRUE(first); // the opening record
    EXPECT_FALSE(first->videoResumeSeconds);
}

} // namespace
