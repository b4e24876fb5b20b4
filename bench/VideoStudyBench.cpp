// Time to the first picture at a resume moment: the study player (Qt Multimedia on GStreamer,
// loading, preroll, the one resume seek, the frame drawn by our view) against gst-launch-1.0 on
// the same file in the same run. gst-launch cannot seek from its command line, so two figures of
// it are printed: its preroll of the first frame (the engine's own floor for opening the file and
// showing a picture) and decoding straight through to the frame at the moment (what reaching it
// without a seek costs). The video is H.264/AAC made by ffmpeg (1280x720, 30 fps, key frame every
// second).
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/video_study_bench [seconds-into-the-video] [runs]

#include "study/media/MediaBackend.h"
#include "study/media/VideoFrameView.h"
#include "study/media/VideoStudyPlayer.h"
#include "support/TestVideo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kFramesPerSecond = 30;

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Milliseconds from making the player to the first drawn frame at (or just after) the moment.
double playerFirstFrameMs(const QUrl &url, double moment)
{
    QElapsedTimer timer;
    timer.start();
    study::VideoStudyPlayer player(url, moment);
    player.resize(1280, 760);
    player.show();
    double elapsed = -1;
    QObject::connect(player.videoView(), &study::VideoFrameView::frameShown, &player, [&] {
        const QVideoFrame frame = player.videoView()->videoSink()->videoFrame();
        if (elapsed < 0 && frame.startTime() >= static_cast<qint64>((moment - 0.5) * 1e6))
            elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    });
    (void)QTest::qWaitFor(
        [&] { return elapsed >= 0 || player.state() == study::VideoStudyPlayer::State::Failed; }, 30'000);
    player.close();
    return elapsed;
}

double gstLaunchMs(const QString &program, const QString &path, int frames)
{
    const QString pipeline
        = QStringLiteral("filesrc location=\"%1\" ! qtdemux name=demux demux.video_0 ! avdec_h264 ! videoconvert ! "
                         "fakesink num-buffers=%2 sync=false")
              .arg(path)
              .arg(frames);
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.startCommand(program + QStringLiteral(" -q ") + pipeline);
    if (!process.waitForFinished(60'000) || process.exitCode() != 0)
        return -1;
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    study::useGStreamerMediaBackend();
    QApplication app(argc, argv);
    const double moment = argc > 1 ? std::max(4.0, std::atof(argv[1])) : 42.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    const test::TestVideo video
        = test::TestVideo::make({.seconds = 60, .size = {1280, 720}, .framesPerSecond = kFramesPerSecond});
    if (!video.ok()) {
        std::fprintf(stderr, "no test video: %s\n", qPrintable(video.error));
        return 1;
    }
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));

    std::vector<double> player, preroll, through;
    playerFirstFrameMs(video.url(), moment); // warms the plugin registry and caches
    for (int run = 0; run < runs; ++run) {
        player.push_back(playerFirstFrameMs(video.url(), moment));
        if (!gst.isEmpty()) {
            preroll.push_back(gstLaunchMs(gst, video.path, 1));
            through.push_back(gstLaunchMs(gst, video.path, static_cast<int>(moment * kFramesPerSecond) + 1));
        }
    }

    std::printf("video: 60 s, 1280x720, %d fps, H.264/AAC; resume at %.1f s; median of %d runs\n", kFramesPerSecond,
        moment, runs);
    std::printf("%-58s %10.1f ms\n", "study player: first frame at the resume moment", median(player));
    if (gst.isEmpty()) {
        std::printf("gst-launch-1.0 not installed (apt-get install gstreamer1.0-tools): no peer figures\n");
        return 0;
    }
    std::printf("%-58s %10.1f ms\n", "gst-launch-1.0: preroll, first frame of the file", median(preroll));
    std::printf("%-58s %10.1f ms\n", "gst-launch-1.0: decoding through to the moment", median(through));
    return 0;
}
