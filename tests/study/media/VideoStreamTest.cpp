// The video player on an https stream from the in-process test server (ranges served by
// cpp-httplib), decoded by GStreamer whose TLS (GIO) trusts the test authority only while a test
// says so: resume, reports, a refused stream with our own message, and an untrusted server.

#include "MediaTestSupport.h"
#include "study/media/MediaTexts.h"
#include "study/media/MediaTrust.h"
#include "study/media/VideoStudyPlayer.h"
#include "support/HttpsTestServer.h"
#include "support/MissingPeer.h"
#include "support/TestCertificates.h"
#include "support/TestVideo.h"

#include <QFileInfo>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

using mediatest::waitUntil;
using study::VideoPlaybackReport;
using study::VideoStudyPlayer;

class VideoStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clip runs 12 seconds so that the resume point of 6.0 used below lies far from both
        // ends.
        m_video = test::TestVideo::make({.seconds = 12});
        if (!m_video.ok())
            VARNEL_MISSING_PEER(m_video.error.toStdString());
        const QFileInfo file(m_video.path);
        // The clip's folder is served under /media, so the path of the address is just the file
        // name. The query plays no part in finding the file; it gives the address a signature like
        // that of a signed storage link.
        ASSERT_TRUE(m_server.server().set_mount_point("/media", file.absolutePath().toStdString()));
        m_url = m_server.url(u"/media/"_qs + file.fileName() + u"?X-Amz-Signature=secret"_qs);
    }

    std::unique_ptr<VideoStudyPlayer> makePlayer(const QUrl &url, std::optional<double> startAt)
    {
        auto player = std::make_unique<VideoStudyPlayer>(url, startAt);
        // The player is sender and context at once, so the connection ends with it. Reports land
        // in m_reports in the order they are emitted.
        QObject::connect(player.get(), &VideoStudyPlayer::reported, player.get(),
            [this](const VideoPlaybackReport &report) { m_reports.append(report); });
        player->resize(640, 400);
        player->show();
        return player;
    }

    test::TestVideo m_video;
    test::HttpsTestServer m_server;
    QUrl m_url;
    QList<VideoPlaybackReport> m_reports;
};

TEST_F(VideoStreamTest, StreamResumesAndReports)
{
    // Declared before the player and therefore destroyed after it, so the trust still stands
    // whenever the player opens another connection.
    const mediatest::MediaStreamTrust trust(test::TestCertificates::instance().authorityPath());
    if (!trust.error().isEmpty())
        VARNEL_MISSING_PEER(
            "the media engine cannot be made to trust the test authority: " + trust.error().toStdString());
    auto player = makePlayer(m_url, 6.0);
    // The result is dropped on purpose: after a timeout the state is still Loading, and the check
    // for Ready below covers that as well as Failed.
    waitUntil([&] { return player->state() != VideoStudyPlayer::State::Loading; }, 30'000);
    if (player->state() != VideoStudyPlayer::State::Ready)
        VARNEL_MISSING_PEER("GStreamer could not stream the test video over https (souphttpsrc, glib-networking): "
            + player->notice().toStdString());
    // The seek may land a little off the wanted place, so 5.4 to 6.6 is accepted.
    EXPECT_NEAR(player->positionSeconds(), 6.0, 0.6);
    // Must be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(player->durationSeconds());
    EXPECT_NEAR(*player->durationSeconds(), 12.0, 0.2);
    // Loading and the resume seek are not reports; the first one may come only after play().
    EXPECT_TRUE(m_reports.isEmpty());
    // Only a lower bound, since the engine decides how many range requests it makes.
    EXPECT_GE(m_server.requestCount(), 1);

    player->play();
    ASSERT_TRUE(waitUntil([&] { return !m_reports.isEmpty(); }, 10'000));
    player->close();
    // One report has come from playing and close() adds a Pause, so there are at least two and the
    // Pause is last.
    ASSERT_GE(m_reports.size(), 2);
    EXPECT_EQ(m_reports.back().kind, VideoPlaybackReport::Kind::Pause);
    // 5.4 is the resume place 6.0 less the 0.6 tolerance. A report near 0 would mean the place was
    // reported before the seek landed.
    for (const auto &report : m_reports)
        EXPECT_GE(report.seconds, 5.4);
}

TEST_F(VideoStreamTest, RefusedStreamShowsOurMessageWithoutTheAddress)
{
    // With the authority accepted the TLS handshake succeeds, so the failure below comes from the
    // 403 and not from the certificate.
    const mediatest::MediaStreamTrust trust(test::TestCertificates::instance().authorityPath());
    if (!trust.error().isEmpty())
        VARNEL_MISSING_PEER(
            "the media engine cannot be made to trust the test authority: " + trust.error().toStdString());
    m_server.get("/denied.mp4", m_server.status(403, "no"));
    auto player = makePlayer(m_server.url(u"/denied.mp4?X-Amz-Signature=secret"_qs), 6.0);
    ASSERT_TRUE(waitUntil([&] { return player->state() != VideoStudyPlayer::State::Loading; }, 70'000));
    EXPECT_EQ(player->state(), VideoStudyPlayer::State::Failed);
    EXPECT_EQ(player->notice(), study::MediaTexts::videoNetworkFailure());
    // These two checks stand beside the exact comparison so that a reworded sentence still may not
    // carry the query or the host.
    EXPECT_FALSE(player->notice().contains(u"secret"_qs));
    EXPECT_FALSE(player->notice().contains(u"127.0.0.1"_qs));
    player->close();
    // The start at 6.0 was never reached, so even closing must not report a place.
    EXPECT_TRUE(m_reports.isEmpty());
}

// The app's --trust-authority reaches the media engine too: a video from a server of that
// authority plays, where without it (below) the same server is refused.
TEST_F(VideoStreamTest, TheAppsExtraAuthorityLetsTheMediaEngineStream)
{
    // Uses the app's own trustForMediaPlayback and not the MediaStreamTrust of the other tests, so
    // reaching Ready shows that this path works.
    const auto trusted = study::trustForMediaPlayback(test::TestCertificates::instance().authorities());
    if (!trusted.ok())
        VARNEL_MISSING_PEER("the media engine has no TLS of its own: " + trusted.error().toStdString());
    auto player = makePlayer(m_url, 6.0);
    ASSERT_TRUE(waitUntil([&] { return player->state() != VideoStudyPlayer::State::Loading; }, 30'000));
    EXPECT_EQ(player->state(), VideoStudyPlayer::State::Ready) << player->notice().toStdString();
    EXPECT_NEAR(player->positionSeconds(), 6.0, 0.6);
    player->close();
}

TEST_F(VideoStreamTest, UntrustedServerIsRefused)
{
    // No test trust here: the engine checks certificates against the system's authorities, which
    // do not include the test authority.
    auto player = makePlayer(m_url, std::nullopt);
    // The player has to leave Loading by itself; the limit is 70 s against the 30 s given to
    // streams that are expected to play.
    ASSERT_TRUE(waitUntil([&] { return player->state() != VideoStudyPlayer::State::Loading; }, 70'000));
    EXPECT_EQ(player->state(), VideoStudyPlayer::State::Failed);
    // A rejected certificate gives the same sentence as the 403 above.
    EXPECT_EQ(player->notice(), study::MediaTexts::videoNetworkFailure());
    player->close();
    EXPECT_TRUE(m_reports.isEmpty());
}

} // namespace
