// The video player on real H.264/AAC files made by ffmpeg, decoded by GStreamer: the one resume
// seek, the reports (only after the resume settled, finite, once per pause, once at closing),
// the speeds, switching videos, unsupported input and damaged files.

#include "study/media/VideoStudyPlayer.h"

#include "MediaTestSupport.h"
#include "study/media/MediaTexts.h"
#include "study/media/VideoFrameView.h"
#include "support/MissingPeer.h"
#include "support/TestVideo.h"

#include <QAction>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using study::VideoPlaybackReport;
using study::VideoStudyPlayer;
using Kind = VideoPlaybackReport::Kind;
using mediatest::waitUntil;

// m_reports gathers the reports of every player a test makes, so a count in a test with several
// players covers them together.
class VideoStudyPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_video = test::TestVideo::make({.seconds = 12});
        if (!m_video.ok())
            VARNEL_MISSING_PEER(m_video.error.toStdString());
    }

    std::unique_ptr<VideoStudyPlayer> makePlayer(const QUrl &url, std::optional<double> startAt)
    {
        auto player = std::make_unique<VideoStudyPlayer>(url, startAt);
        // Tied to the player's lifetime, so nothing is appended once it is gone. The tests keep
        // their players as locals, which end before m_reports does.
        QObject::connect(player.get(), &VideoStudyPlayer::reported, player.get(),
            [this](const VideoPlaybackReport &report) { m_reports.append(report); });
        player->resize(640, 400);
        player->show();
        return player;
    }

    // Waits until the player is ready; a media engine that cannot decode here is a missing peer.
    bool waitReady(VideoStudyPlayer &player)
    {
        // A timeout leaves the state at Loading, so the comparison below returns false for it just
        // as for Failed or Unsupported.
        waitUntil([&] { return player.state() != VideoStudyPlayer::State::Loading; });
        return player.state() == VideoStudyPlayer::State::Ready;
    }

    // Keeps the order of arrival, so front() of the result is the earliest report of that kind.
    // The list is a copy and does not grow with later reports, which is why the waits call this
    // anew each time.
    QList<VideoPlaybackReport> reportsOf(Kind kind) const
    {
        QList<VideoPlaybackReport> out;
        for (const auto &report : m_reports)
            if (report.kind == kind)
                out.append(report);
        return out;
    }

    test::TestVideo m_video;
    QList<VideoPlaybackReport> m_reports;
};

// A macro, so that VARNEL_MISSING_PEER expands in the test body itself and not in a helper. The
// do/while makes it one statement that takes a semicolon. The argument is evaluated twice, so pass
// a plain expression such as *player.
#define REQUIRE_READY(player)                                                                                          \
    do {                                                                                                               \
        if (!waitReady(player))                                                                                        \
            VARNEL_MISSING_PEER(                                                                                       \
                "GStreamer could not decode the H.264/AAC test video here: " + (player).notice().toStdString());       \
    } while (false)

TEST_F(VideoStudyPlayerTest, ResumesOnceAtTheStartTimeAndReportsOnlyAfterTheSeekLanded)
{
    auto player = makePlayer(m_video.url(), 6.0);
    REQUIRE_READY(*player);
    // Checked together with the position: the flag alone says only that the decision about the
    // start was made, not where the player stands.
    EXPECT_TRUE(player->didSeekToStart());
    EXPECT_NEAR(player->positionSeconds(), 6.0, 0.6);
    ASSERT_TRUE(player->durationSeconds());
    EXPECT_NEAR(*player->durationSeconds(), 12.0, 0.2);
    EXPECT_TRUE(m_reports.isEmpty()) << "nothing was played yet";
    EXPECT_FALSE(player->isPlaying()) << "playback never starts by itself";

    player->play();
    // From 6.0 about six seconds of the clip remain. Both Progress reports must come within them,
    // because reaching the end gives a Pause of its own and would spoil the count below.
    ASSERT_TRUE(waitUntil([&] { return reportsOf(Kind::Progress).size() >= 2; }, 10'000));
    player->pause();
    ASSERT_TRUE(waitUntil([&] { return !reportsOf(Kind::Pause).isEmpty(); }, 5'000));
    // Gives a second Pause for the same stop time to show up before the count is checked.
    QTest::qWait(300);

    for (const auto &report : m_reports) {
        EXPECT_GE(report.seconds, 5.4) << "no report may carry the start of the video";
        // Must hold before the next line dereferences the duration.
        ASSERT_TRUE(report.duration);
        EXPECT_NEAR(*report.duration, 12.0, 0.2);
    }
    ASSERT_EQ(reportsOf(Kind::Pause).size(), 1);
    // The reported place has to agree with where the player stopped, not merely lie after the
    // resume point.
    EXPECT_NEAR(reportsOf(Kind::Pause).front().seconds, player->positionSeconds(), 0.3);

    player->close();
    // The first Pause came from pause(), the second from close(), although the player was already
    // paused.
    ASSERT_EQ(reportsOf(Kind::Pause).size(), 2) << "closing reports the place once more";
    EXPECT_EQ(player->state(), VideoStudyPlayer::State::Closed);
    // Taken after close(), so any report from the destructor would raise it.
    const auto count = m_reports.size();
    player.reset();
    EXPECT_EQ(m_reports.size(), count) << "a closed player says nothing more";
}

struct StartCase
{
    const char *name;
    std::optional<double> startAt;
    double expectedPosition;
};

// GoogleTest finds this by argument type, so it must stay in the namespace of StartCase. Without
// it a failing case would be printed as raw bytes.
void PrintTo(const StartCase &c, std::ostream *out)
{
    *out << c.name;
}

// A class of its own, since GoogleTest wants the parameter interface on the fixture of a TEST_P
// suite while the plain tests keep theirs without parameters.
class VideoStartTimeTest : public VideoStudyPlayerTest, public ::testing::WithParamInterface<StartCase>
{
};

TEST_P(VideoStartTimeTest, StartTimesThatAreNotSoughtStartAtTheBeginning)
{
    auto player = makePlayer(m_video.url(), GetParam().startAt);
    REQUIRE_READY(*player);
    // The flag means that the choice has been made, so it is true for None as well, where no seek
    // takes place.
    EXPECT_TRUE(player->didSeekToStart()) << "the decision is made at the first load in every case";
    EXPECT_NEAR(player->positionSeconds(), GetParam().expectedPosition, 0.6);
}

// In the 12-second clip 3.0 is too early to be worth a seek, 11.5 leaves only half a second and
// NaN is no place at all, so these start at 0.0. 10.5 leaves 1.5 seconds and is sought. With the
// 0.6 tolerance a seek to 3.0 could not pass for 0.0. The names become part of the test names, so
// they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, VideoStartTimeTest,
    ::testing::Values(StartCase {"None", std::nullopt, 0.0}, StartCase {"ThreeSeconds", 3.0, 0.0},
        StartCase {"WithinTheLastSecond", 11.5, 0.0},
        StartCase {"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0.0}, StartCase {"TenAndAHalf", 10.5, 10.5}),
    [](const ::testing::TestParamInfo<StartCase> &info) { return std::string(info.param.name); });

TEST_F(VideoStudyPlayerTest, APlayerClosedBeforeTheResumeLandedReportsNothing)
{
    auto player = makePlayer(m_video.url(), 8.0);
    // Nothing waits between creation and closing, so the resume to 8.0 has not landed. A report
    // now would replace the learner's real place with one never reached.
    player->close();
    player.reset();
    // Runs the event loop once more, so that anything still queued when the player went is
    // delivered before the check.
    QTest::qWait(200);
    EXPECT_TRUE(m_reports.isEmpty());
}

TEST_F(VideoStudyPlayerTest, ReachingTheEndReportsOncePausedAtTheEnd)
{
    auto player = makePlayer(m_video.url(), 10.0);
    REQUIRE_READY(*player);
    // From 10.0 two seconds remain, which take about one second at double speed.
    player->setPlaybackRate(2.0);
    player->play();
    ASSERT_TRUE(waitUntil([&] { return !reportsOf(Kind::Pause).isEmpty(); }, 15'000));
    // Stopping at the end could be noticed more than once; half a second leaves room for a
    // repeated Pause to appear.
    QTest::qWait(500);
    ASSERT_EQ(reportsOf(Kind::Pause).size(), 1);
    // The place is the end of the clip, so a position reset to 0 on stopping must not get into the
    // report.
    EXPECT_NEAR(reportsOf(Kind::Pause).front().seconds, 12.0, 0.3);
}

TEST_F(VideoStudyPlayerTest, SpeedMenuOffersSixSpeedsAndSetsTheRate)
{
    auto player = makePlayer(m_video.url(), std::nullopt);
    REQUIRE_READY(*player);
    // The controls are found by object name, so renaming one in the player breaks these lookups.
    auto *speed = player->findChild<QToolButton *>(u"component-video-speed"_qs);
    ASSERT_TRUE(speed);
    EXPECT_EQ(speed->text(), u"1×"_qs);
    ASSERT_TRUE(speed->menu());
    const QList<QAction *> actions = speed->menu()->actions();
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0]->text(), u"0.75×"_qs);
    EXPECT_EQ(actions[1]->text(), u"1×"_qs);
    EXPECT_EQ(actions[5]->text(), u"2×"_qs);
    // Activates the entry as a click would, without opening the menu. Index 3 is the 1.5 entry.
    actions[3]->trigger();
    // An exact comparison is fine here, since 1.5 has an exact binary value.
    EXPECT_EQ(player->mediaPlayer()->playbackRate(), 1.5);
    EXPECT_EQ(speed->text(), u"1.5×"_qs);
    EXPECT_TRUE(actions[3]->isChecked());
}

TEST_F(VideoStudyPlayerTest, ControlsPlayPauseAndKeys)
{
    auto player = makePlayer(m_video.url(), std::nullopt);
    REQUIRE_READY(*player);
    auto *play = player->findChild<QToolButton *>(u"component-video-play"_qs);
    ASSERT_TRUE(play);
    // The accessible name tells what a click would do next, so it turns to Pause while playing.
    EXPECT_EQ(play->accessibleName(), u"Play"_qs);
    play->click();
    ASSERT_TRUE(waitUntil([&] { return player->isPlaying(); }, 5'000));
    EXPECT_EQ(play->accessibleName(), u"Pause"_qs);
    // The key goes to the player widget and not to the button, so this tests the player's own key
    // handling.
    QTest::keyClick(player.get(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !player->isPlaying(); }, 5'000));
    EXPECT_EQ(reportsOf(Kind::Pause).size(), 1);

    QTest::keyClick(player.get(), Qt::Key_Right);
    // Playback was paused soon after starting near 0, so 4.5 can only be reached by the jump of
    // the Right key.
    ASSERT_TRUE(waitUntil([&] { return player->positionSeconds() >= 4.5; }, 5'000));
    auto *time = player->findChild<QLabel *>(u"component-video-time"_qs);
    ASSERT_TRUE(time);
    // Only the ending is compared, because the current position before the slash varies from run
    // to run.
    EXPECT_TRUE(time->text().endsWith(u" / 0:12"_qs)) << time->text().toStdString();
}

TEST_F(VideoStudyPlayerTest, SwitchingVideosClosesTheFirstAndResumesTheSecond)
{
    // A different length, 10 against 12 seconds, lets the durations below tell which video a value
    // belongs to.
    const test::TestVideo second = test::TestVideo::make({.seconds = 10, .size = {256, 144}});
    // A plain failure and no missing peer: SetUp has just made a clip the same way.
    ASSERT_TRUE(second.ok()) << second.error.toStdString();
    auto player = makePlayer(m_video.url(), 5.0);
    REQUIRE_READY(*player);
    player->setVideo(second.url(), 4.0);
    // Checked without waiting, so setVideo must report the first video's place before it returns.
    ASSERT_EQ(reportsOf(Kind::Pause).size(), 1) << "the first video's last place";
    EXPECT_NEAR(reportsOf(Kind::Pause).front().seconds, 5.0, 0.6);
    // The report carries the duration of the video being left, 12 seconds, not that of the new
    // one.
    EXPECT_NEAR(*reportsOf(Kind::Pause).front().duration, 12.0, 0.2);
    // If the state had stayed at Ready from the first video this would pass at once, and the
    // checks for 4.0 and 10.0 seconds below would then meet the first video's 5.0 and 12.0.
    REQUIRE_READY(*player);
    EXPECT_EQ(player->url(), second.url());
    EXPECT_NEAR(player->positionSeconds(), 4.0, 0.6);
    EXPECT_NEAR(*player->durationSeconds(), 10.0, 0.2);
}

TEST_F(VideoStudyPlayerTest, SwitchingToAnUnsupportedAddressReportsTheFirstAndShowsTheNotice)
{
    auto player = makePlayer(m_video.url(), 5.0);
    REQUIRE_READY(*player);
    player->setVideo(QUrl(u"http://media.example.org/next.mp4"_qs), 20.0);
    // The first video was never played, so its closing Pause is the only report. The new start
    // time of 20.0 must not appear in any.
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_EQ(m_reports.front().kind, Kind::Pause);
    EXPECT_NEAR(m_reports.front().seconds, 5.0, 0.6);
    EXPECT_EQ(player->state(), VideoStudyPlayer::State::Unsupported);
    EXPECT_EQ(player->mediaPlayer(), nullptr);
    player->close();
    // The place was already reported on switching, and the unsupported address has none, so
    // closing adds nothing.
    EXPECT_EQ(m_reports.size(), 1);
}

TEST_F(VideoStudyPlayerTest, TheLearnersOwnMoveIsWhatTheNextReportsCarry)
{
    auto player = makePlayer(m_video.url(), 6.0);
    REQUIRE_READY(*player);
    auto *slider = player->findChild<QSlider *>(u"component-video-position"_qs);
    ASSERT_TRUE(slider);
    EXPECT_TRUE(slider->isEnabled());
    // Goes back behind the resume point of 6.0: that point guards against early reports but is no
    // lower limit for the learner's own moves.
    player->seekTo(2.0);
    // Before the move the position was at least about 5.4, so a value below 3.0 shows that the
    // seek has landed.
    ASSERT_TRUE(waitUntil([&] { return player->positionSeconds() < 3.0; }, 5'000));
    player->close();
    // The clip was never played and the move itself is not reported, so closing gives the one
    // report.
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_NEAR(m_reports.front().seconds, 2.0, 0.6);
}

TEST_F(VideoStudyPlayerTest, UnsupportedInputShowsTheNoticeAndPlaysNothing)
{
    // A plain http address, a foreign scheme and a local file that does not exist are turned down
    // alike.
    for (const QUrl &url : {QUrl(u"http://127.0.0.1:9/clip.mp4"_qs), QUrl(u"ftp://example.org/clip.mp4"_qs),
             QUrl::fromLocalFile(u"/nonexistent/clip.mp4"_qs)}) {
        auto player = makePlayer(url, 30.0);
        // No wait comes first: the player must settle on Unsupported without going through a load.
        EXPECT_EQ(player->state(), VideoStudyPlayer::State::Unsupported) << url.toString().toStdString();
        EXPECT_EQ(player->notice(), study::MediaTexts::unsupportedVideo());
        EXPECT_EQ(player->mediaPlayer(), nullptr);
        auto *notice = player->findChild<QLabel *>(u"component-video-notice"_qs);
        ASSERT_TRUE(notice);
        // True only because makePlayer shows the player; a child of a hidden widget is never
        // visible.
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text(), study::MediaTexts::unsupportedVideo());
    }
    EXPECT_TRUE(m_reports.isEmpty());
}

TEST_F(VideoStudyPlayerTest, DamagedVideoShowsAClearMessageAndRecordsNothing)
{
    const QString damaged = test::TestVideo::damagedCopy(m_video.path, 2048);
    ASSERT_FALSE(damaged.isEmpty());
    // The damaged file does exist, so it gets as far as the decoder and ends in Failed, where a
    // missing file is Unsupported from the start.
    auto player = makePlayer(QUrl::fromLocalFile(damaged), 6.0);
    ASSERT_TRUE(waitUntil([&] { return player->state() != VideoStudyPlayer::State::Loading; }));
    EXPECT_EQ(player->state(), VideoStudyPlayer::State::Failed);
    // A sentence of its own, apart from the one for network failures, because another try at the
    // same file would not help.
    EXPECT_EQ(player->notice(), study::MediaTexts::videoUndecodable());
    player->close();
    EXPECT_TRUE(m_reports.isEmpty());
}

} // namespace

namespace {

TEST_F(VideoStudyPlayerTest, Screenshots)
{
    for (const ui::ColorScheme scheme : {ui::ColorScheme::Light, ui::ColorScheme::Dark}) {
        mediatest::applyScheme(scheme);
        auto player = makePlayer(m_video.url(), 6.0);
        REQUIRE_READY(*player);
        // Ready does not yet mean that a picture has arrived; without this wait the grab could
        // show an empty view.
        ASSERT_TRUE(waitUntil([&] { return player->videoView()->frameCount() > 0; }, 10'000));
        const QImage shot = mediatest::saveScreenshot(player.get(), u"video-player-resumed"_qs, scheme);
        // The frame is drawn by the app, so it shows in a grab: the middle is not black.
        EXPECT_NE(shot.pixelColor(shot.width() / 2, shot.height() / 3), QColor(Qt::black));
        player->close();

        auto unsupported = makePlayer(QUrl(u"http://media.example.org/clip.mp4"_qs), std::nullopt);
        mediatest::saveScreenshot(unsupported.get(), u"video-player-unsupported"_qs, scheme);
    }
    // The loop ends on Dark, so Light is put back for whatever runs next.
    mediatest::applyScheme(ui::ColorScheme::Light);
}

} // namespace
