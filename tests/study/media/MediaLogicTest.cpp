// The video player's rules: speeds and their labels, the one resume seek and when reports may
// flow, what a report carries, and which inputs the player accepts.

#include "study/media/MediaTexts.h"
#include "study/media/PlaybackSpeed.h"
#include "study/media/VideoPlaybackReport.h"
#include "study/media/VideoResumeGate.h"
#include "study/media/VideoSource.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

using study::VideoResumeGate;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The labels come from the same list as the rates, so this fixes the menu order as well as the
// text: slowest first, with normal speed second.
TEST(PlaybackSpeedTest, SixSpeedsInOrderWithOneSecond)
{
    const QList<study::PlaybackSpeed> speeds = study::playbackSpeeds(QLocale(QLocale::English));
    QStringList labels;
    for (const auto &speed : speeds)
        labels << speed.label;
    EXPECT_EQ(labels, (QStringList {u"0.75×"_qs, u"1×"_qs, u"1.25×"_qs, u"1.5×"_qs, u"1.75×"_qs, u"2×"_qs}));
    // ASSERT ends the test here on a wrong size, before the indexing below could run past the end
    // of the list.
    ASSERT_EQ(speeds.size(), 6);
    EXPECT_EQ(speeds[1].rate, 1.0);
    // Compares the code point U+00D7, the multiplication sign, because a plain letter x looks
    // almost the same in a failure message.
    EXPECT_EQ(labels[0].back(), QChar(0x00D7));
}

// The decimal separator comes from the locale passed in, not from the machine running the test. A
// whole rate loses its fraction altogether: 2.0 becomes "2×", while 0.75 in German becomes
// "0,75×".
TEST(PlaybackSpeedTest, LabelsFollowTheLocale)
{
    EXPECT_EQ(study::playbackSpeedLabel(0.75, QLocale(QLocale::German)), u"0,75×"_qs);
    EXPECT_EQ(study::playbackSpeedLabel(1.5, QLocale(QLocale::French)), u"1,5×"_qs);
    EXPECT_EQ(study::playbackSpeedLabel(2.0, QLocale(QLocale::German)), u"2×"_qs);
}

// One row of the seek table. An empty optional stands for a start time or duration that is not
// known.
struct SeekCase
{
    std::optional<double> startAt;
    std::optional<double> duration;
    bool seeks;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SeekCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const SeekCase &c, std::ostream *out)
{
    const auto put = [out](std::optional<double> value) {
        if (value)
            *out << *value;
        else
            *out << "none";
    };
    *out << "start ";
    put(c.startAt);
    *out << " duration ";
    put(c.duration);
}

class ResumeSeekRuleTest : public ::testing::TestWithParam<SeekCase>
{
};

TEST_P(ResumeSeekRuleTest, SeeksOnlyOverThreeSecondsAndBeforeTheLastSecond)
{
    const SeekCase c = GetParam();
    EXPECT_EQ(VideoResumeGate::shouldSeek(c.startAt, c.duration), c.seeks);
}

INSTANTIATE_TEST_SUITE_P(Cases, ResumeSeekRuleTest,
    ::testing::Values(SeekCase {std::nullopt, 100.0, false}, SeekCase {3.0, 100.0, false},
        SeekCase {2.0, std::nullopt, false}, SeekCase {3.01, 100.0, true}, SeekCase {100.0, 100.5, false},
        SeekCase {100.0, 101.0, false}, SeekCase {100.0, 101.5, true}, SeekCase {100.0, std::nullopt, true},
        SeekCase {100.0, nan, true}, SeekCase {nan, 100.0, false}, SeekCase {inf, std::nullopt, false},
        SeekCase {-5.0, 100.0, false}));

TEST(VideoResumeGateTest, NoStartTimeOpensReportsAtTheFirstLoad)
{
    VideoResumeGate gate(std::nullopt);
    EXPECT_FALSE(gate.reportsOpen());
    // False here means that the question is still open. It turns true at the first load even
    // though no seek was asked for, so it records the decision rather than a seek.
    EXPECT_FALSE(gate.didSeekToStart());
    EXPECT_EQ(gate.mediaLoaded(12.0, true), VideoResumeGate::Action::None);
    EXPECT_TRUE(gate.didSeekToStart());
    EXPECT_TRUE(gate.reportsOpen());
}

TEST(VideoResumeGateTest, ShortStartTimeIsIgnoredButDecided)
{
    VideoResumeGate gate(2.5);
    // The media is not seekable yet, but 2.5 is under the three-second limit, so there is nothing
    // to wait for and reports open at once.
    EXPECT_EQ(gate.mediaLoaded(12.0, false), VideoResumeGate::Action::None);
    EXPECT_TRUE(gate.didSeekToStart());
    EXPECT_TRUE(gate.reportsOpen());
}

// Walks the full order: load, become seekable, seek, land. Reports stay shut until a position
// shows that the seek has landed; otherwise a position near zero could be reported over the
// learner's saved place.
TEST(VideoResumeGateTest, SeekWaitsForSeekableMediaAndReportsWaitForTheLanding)
{
    VideoResumeGate gate(8.0);
    EXPECT_EQ(gate.mediaLoaded(12.0, false), VideoResumeGate::Action::None);
    // Already true although no seek has been requested: the load settled that one is wanted, and
    // it now waits for seekable media.
    EXPECT_TRUE(gate.didSeekToStart());
    EXPECT_FALSE(gate.reportsOpen());
    gate.positionObserved(0.0); // the engine's start, before any seek
    EXPECT_FALSE(gate.reportsOpen());
    EXPECT_EQ(gate.seekableChanged(true, 12.0), VideoResumeGate::Action::SeekToStart);
    EXPECT_EQ(gate.seekTarget(), 8.0);
    gate.positionObserved(0.04); // a stale position before the seek lands
    EXPECT_FALSE(gate.reportsOpen());
    // Reaching the target of 8.0 counts as the landing and opens the reports.
    gate.positionObserved(8.0);
    EXPECT_TRUE(gate.reportsOpen());
    // The seek happens once: later changes ask for nothing.
    EXPECT_EQ(gate.seekableChanged(true, 12.0), VideoResumeGate::Action::None);
    EXPECT_EQ(gate.mediaLoaded(12.0, true), VideoResumeGate::Action::None);
}

TEST(VideoResumeGateTest, SeekableAtLoadSeeksAtOnceAndASecondLoadNeverSeeksAgain)
{
    VideoResumeGate gate(6.0);
    // An unknown duration does not hold the seek back, since 6.0 is over the lower limit and the
    // end check needs a duration.
    EXPECT_EQ(gate.mediaLoaded(std::nullopt, true), VideoResumeGate::Action::SeekToStart);
    EXPECT_EQ(gate.mediaLoaded(std::nullopt, true), VideoResumeGate::Action::None);
    // The landing need not be exact: 6.4 is past the target of 6.0 and still opens the reports.
    gate.positionObserved(6.4);
    EXPECT_TRUE(gate.reportsOpen());
}

TEST(VideoResumeGateTest, StartWithinTheLastSecondIsNotSought)
{
    VideoResumeGate gate(100.0);
    // Only half a second would remain (100.5 - 100.0), so the start time is dropped and reports
    // open without waiting for a landing.
    EXPECT_EQ(gate.mediaLoaded(100.5, true), VideoResumeGate::Action::None);
    EXPECT_TRUE(gate.reportsOpen());
}

TEST(VideoResumeGateTest, TheLearnerMovingThePositionOpensTheReports)
{
    VideoResumeGate gate(8.0);
    gate.learnerMovedPosition(); // before loading: nothing to overtake
    EXPECT_FALSE(gate.reportsOpen());
    EXPECT_EQ(gate.mediaLoaded(12.0, false), VideoResumeGate::Action::None);
    // After the load a seek is pending. The learner's own move replaces it, so reports open now
    // and the later seekable change must not pull the position back to 8.0.
    gate.learnerMovedPosition();
    EXPECT_TRUE(gate.reportsOpen());
    EXPECT_EQ(gate.seekableChanged(true, 12.0), VideoResumeGate::Action::None);
}

TEST(VideoResumeGateTest, NotFiniteStartTimeCountsAsNone)
{
    VideoResumeGate gate(nan);
    // The constructor turns NaN into an empty start time, so the later steps take the same path as
    // a video with no saved place.
    EXPECT_FALSE(gate.startAt().has_value());
    EXPECT_EQ(gate.mediaLoaded(12.0, true), VideoResumeGate::Action::None);
    EXPECT_TRUE(gate.reportsOpen());
}

TEST(VideoPlaybackReportTest, OnlyFiniteSecondsMakeAReport)
{
    using Kind = study::VideoPlaybackReport::Kind;
    EXPECT_FALSE(study::VideoPlaybackReport::make(Kind::Progress, nan, 10.0));
    EXPECT_FALSE(study::VideoPlaybackReport::make(Kind::Pause, inf, 10.0));
    // A negative position is finite but is refused as well, so the check has a lower bound besides
    // finiteness.
    EXPECT_FALSE(study::VideoPlaybackReport::make(Kind::Pause, -1.0, 10.0));
    const auto report = study::VideoPlaybackReport::make(Kind::Pause, 4.5, 10.0);
    // Stops before the dereference below, which would be undefined on an empty result.
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, (study::VideoPlaybackReport {Kind::Pause, 4.5, 10.0}));
}

// A bad duration does not cost the report. These calls still return one, with its duration left
// empty, which is why the result can be dereferenced directly.
TEST(VideoPlaybackReportTest, DurationOnlyWhenFiniteAndAboveZero)
{
    using Kind = study::VideoPlaybackReport::Kind;
    EXPECT_FALSE(study::VideoPlaybackReport::make(Kind::Progress, 1.0, nan)->duration);
    EXPECT_FALSE(study::VideoPlaybackReport::make(Kind::Progress, 1.0, inf)->duration);
    EXPECT_FALSE(study::VideoPlaybackReport::make(Kind::Progress, 1.0, 0.0)->duration);
    EXPECT_FALSE(study::VideoPlaybackReport::make(Kind::Progress, 1.0, std::nullopt)->duration);
    EXPECT_EQ(study::knownDurationFromMilliseconds(0), std::nullopt);
    EXPECT_EQ(study::knownDurationFromMilliseconds(-1), std::nullopt);
    // Milliseconds are divided by 1000 as a real number, so 12'500 gives 12.5 and not 12.
    EXPECT_EQ(study::knownDurationFromMilliseconds(12'500), 12.5);
}

TEST(VideoSourceTest, OnlyAnExistingFileOrAnHttpsStream)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(u"clip.mp4"_qs);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("x");
    out.close();
    // The link points to the existing clip that is accepted below, so its refusal can only come
    // from it being a link.
    const QString link = folder.filePath(u"link.mp4"_qs);
    ASSERT_TRUE(QFile::link(file, link));

    using Kind = study::VideoSourceKind;
    EXPECT_EQ(study::classifyVideoSource(QUrl::fromLocalFile(file)), Kind::LocalFile);
    EXPECT_EQ(study::classifyVideoSource(QUrl(u"https://media.example.org/v/1.mp4?sig=abc"_qs)), Kind::HttpsStream);
    // URL schemes are case-insensitive, and QUrl stores them in lower case.
    EXPECT_EQ(study::classifyVideoSource(QUrl(u"HTTPS://media.example.org/v.mp4"_qs)), Kind::HttpsStream);
    EXPECT_EQ(study::classifyVideoSource(QUrl::fromLocalFile(folder.filePath(u"gone.mp4"_qs))), Kind::Unsupported);
    EXPECT_EQ(study::classifyVideoSource(QUrl::fromLocalFile(folder.path())), Kind::Unsupported);
    EXPECT_EQ(study::classifyVideoSource(QUrl::fromLocalFile(link)), Kind::Unsupported);
    EXPECT_EQ(study::classifyVideoSource(QUrl(u"http://media.example.org/v.mp4"_qs)), Kind::Unsupported);
    EXPECT_EQ(study::classifyVideoSource(QUrl(u"rtsp://media.example.org/v"_qs)), Kind::Unsupported);
    // Has the right scheme but no host, so a check of the scheme alone would let it through.
    EXPECT_EQ(study::classifyVideoSource(QUrl(u"https:///v.mp4"_qs)), Kind::Unsupported);
    EXPECT_EQ(study::classifyVideoSource(QUrl(u"v.mp4"_qs)), Kind::Unsupported);
    EXPECT_EQ(study::classifyVideoSource(QUrl()), Kind::Unsupported);
}

TEST(MediaTextsTest, ClockTexts)
{
    EXPECT_EQ(study::MediaTexts::clockText(0), u"0:00"_qs);
    // The fraction is cut, not rounded: 65.9 becomes 65 seconds, which is 1 minute and 5 seconds.
    // Rounding would give 1:06.
    EXPECT_EQ(study::MediaTexts::clockText(65.9), u"1:05"_qs);
    // 3723 is 3600 + 2 × 60 + 3. Once hours appear, the minutes are padded to two digits.
    EXPECT_EQ(study::MediaTexts::clockText(3723), u"1:02:03"_qs);
    EXPECT_EQ(study::MediaTexts::clockText(nan), u"0:00"_qs);
    EXPECT_EQ(study::MediaTexts::clockText(-3), u"0:00"_qs);
}

TEST(MediaTextsTest, SentencesUseTypographicApostrophes)
{
    EXPECT_TRUE(study::MediaTexts::videoUndecodable().contains(QChar(0x2019)));
    EXPECT_FALSE(study::MediaTexts::unsupportedVideo().contains(QLatin1Char('\'')));
    // The text must end in the single ellipsis character U+2026; three dots would end in a full
    // stop and fail.
    EXPECT_EQ(study::MediaTexts::videoLoading().back(), QChar(0x2026));
}

} // namespace
