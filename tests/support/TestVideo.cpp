/*
 * Makes short test videos by running ffmpeg as a child process and keeps them in one temporary
 * folder shared by the whole process. make() turns the options into a file name, and a file
 * already there under that name is handed back without another run. A new video is encoded under a
 * partial name and renamed only once ffmpeg has succeeded. Failures come back as text in the
 * result's error, with the path left empty, while damagedCopy() reports them as an empty string.
 */
#include "TestVideo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <utility>

namespace test {

namespace {

QTemporaryDir &videoFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/varnel-test-video-XXXXXX"));
    return folder;
}

// Every option is part of the name, because the name is the cache key: the defaults give
// "video-12s-320x240-25fps-aac.mp4". An option added later must appear here too, or make() would
// return a video built with other settings.
QString videoName(const TestVideoOptions &options)
{
    return QStringLiteral("video-%1s-%2x%3-%4fps-%5.mp4")
        .arg(options.seconds)
        .arg(options.size.width())
        .arg(options.size.height())
        .arg(options.framesPerSecond)
        .arg(options.audio == TestVideoOptions::Audio::Sine ? QStringLiteral("aac") : QStringLiteral("silent"));
}

} // namespace

QString TestVideo::ffmpegProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

TestVideo TestVideo::make(const TestVideoOptions &options)
{
    // Held through the whole encoding, so a second caller with equal options waits and then finds
    // the finished file.
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    TestVideo video;
    video.options = options;
    const QString ffmpeg = ffmpegProgram();
    if (ffmpeg.isEmpty()) {
        video.error = QStringLiteral("ffmpeg is not installed (apt-get install ffmpeg): no test video can be made");
        return video;
    }
    if (!videoFolder().isValid()) {
        video.error = QStringLiteral("no temporary folder for the test video: ") + videoFolder().errorString();
        return video;
    }
    const QString path = videoFolder().filePath(videoName(options));
    // The size of a missing file is 0, so this one test rejects both an absent and an empty file.
    if (QFileInfo(path).size() > 0) {
        video.path = path;
        return video;
    }
    const QString duration = QString::number(options.seconds);
    QStringList arguments {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("testsrc2=size=%1x%2:rate=%3:duration=%4")
            .arg(options.size.width())
            .arg(options.size.height())
            .arg(options.framesPerSecond)
            .arg(duration)};
    if (options.audio == TestVideoOptions::Audio::Sine)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=") + duration;
    // The key frame interval equals the frame rate, which gives one second between key frames.
    // With yuv420p, libx264 needs an even width and height; an odd size ends in the error branch
    // below.
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
              << QStringLiteral("veryfast") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
              << QStringLiteral("-g") << QString::number(options.framesPerSecond);
    if (options.audio == TestVideoOptions::Audio::Sine)
        arguments << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-b:a") << QStringLiteral("64k")
                  << QStringLiteral("-shortest");
    else
        arguments << QStringLiteral("-an");
    // The partial name still ends in .mp4 because ffmpeg picks the container from the extension.
    const QString partial = path + QStringLiteral(".part.mp4");
    arguments << QStringLiteral("-movflags") << QStringLiteral("+faststart") << partial;

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(ffmpeg, arguments);
    // Covers a failed start, a timeout after 60 seconds, a crash and a non-zero exit code alike.
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(5'000);
        video.error = QStringLiteral("ffmpeg could not make the test video: ")
            + QString::fromLocal8Bit(process.readAll()).trimmed() + process.errorString();
        QFile::remove(partial);
        return video;
    }
    if (!QFile::rename(partial, path)) {
        video.error = QStringLiteral("the test video could not be moved into place");
        return video;
    }
    video.path = path;
    return video;
}

// Keeps the size of the source: with 1000 bytes and keepBytes 300, 700 bytes of junk follow the
// first 300. If keepBytes reaches the whole size, no junk is added.
QString TestVideo::damagedCopy(const QString &source, qint64 keepBytes)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const qint64 total = in.size();
    QByteArray bytes = in.read(keepBytes);
    QByteArray junk(total - bytes.size() > 0 ? total - bytes.size() : 0, '\0');
    // The fixed seed yields the same junk on every run, so a failing test can be repeated.
    QRandomGenerator generator(7);
    for (char &byte : junk)
        byte = static_cast<char>(generator.bounded(256));
    bytes += junk;
    static int serial = 0;
    // The serial number gives each call its own file, so earlier copies stay intact.
    const QString path = videoFolder().filePath(QStringLiteral("damaged-%1.mp4").arg(++serial));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace test
