#pragma once

// TestVideo: an H.264/AAC MP4 made by ffmpeg at test time (the testsrc2 pattern with a sine tone,
// a key frame every second, the index at the front so it streams). Videos of equal options are
// made once per test process into a temporary folder removed at exit.
//
//   const test::TestVideo video = test::TestVideo::make({.seconds = 12});
//   if (!video.ok())
//       VARNEL_MISSING_PEER(video.error);   // skipped, or failed under CI=true
//
// Thread: GUI thread of the test (it runs ffmpeg and waits for it, up to a minute).

#include <QSize>
#include <QString>
#include <QUrl>

namespace test {

struct TestVideoOptions
{
    int seconds = 12;
    QSize size {320, 240};
    int framesPerSecond = 25;
    enum class Audio { Sine, None } audio = Audio::Sine;

    bool operator==(const TestVideoOptions &) const = default;
};

struct TestVideo
{
    QString path; // empty when it could not be made
    QString error; // why not, for the skip message
    TestVideoOptions options;

    bool ok() const { return !path.isEmpty(); }
    QUrl url() const { return QUrl::fromLocalFile(path); }

    static TestVideo make(const TestVideoOptions &options = {});
    // The ffmpeg program on PATH, empty when there is none.
    static QString ffmpegProgram();
    // A copy of `source` cut to its first `keepBytes` bytes with the rest of its size filled with
    // junk: a video whose header promises what the body no longer holds.
    static QString damagedCopy(const QString &source, qint64 keepBytes);
};

} // namespace test
