// Kills a process that keeps changing the learning stores at random moments, many times over,
// and checks after every kill that each file loads cleanly, that nothing had to be moved aside,
// and that each store holds a state that was really saved.

#include "core/AtomicFile.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "support/Await.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <thread>
#include <vector>

using namespace learning;

namespace {

// VARNEL_KILL_COUNT sets the number of kills for a longer run (200 by default).
int killCount()
{
    bool ok = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("VARNEL_KILL_COUNT", &ok);
    return ok && fromEnvironment > 0 ? fromEnvironment : 200;
}

// What one run of the helper said about one store: the value it started from, the last value it
// was about to write and the last value it knew to be in the file.
struct Progress
{
    qint64 ready = -1;
    qint64 attempted = -1;
    qint64 saved = -1;

    // Values the file may hold after a kill: the last one known saved (or, with none in this run,
    // the one the run started from) or the one whose write was under way.
    bool allows(qint64 value) const
    {
        const qint64 lastSaved = saved >= 0 ? saved : ready;
        return value == lastSaved || (attempted > lastSaved && value == attempted);
    }
};

std::map<char, Progress> parse(const QByteArray &output)
{
    std::map<char, Progress> progress;
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3 || parts[1].size() != 1)
            continue;
        Progress &p = progress[parts[1][0]];
        const qint64 value = parts[2].toLongLong();
        if (parts[0] == "R")
            p.ready = value;
        else if (parts[0] == "A")
            p.attempted = value;
        else if (parts[0] == "S")
            p.saved = value;
    }
    return progress;
}

struct Tally
{
    int killsAfterASave = 0;
    int killsDuringAChange = 0;
};

// One lane: a folder of its own and one helper after the other, each killed.
void killRepeatedly(int kills, quint32 seed, Tally &tally)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    QRandomGenerator random(seed);
    for (int kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE(kill);
        QProcess child;
        child.setProgram(QStringLiteral(LEARNING_KILL_HELPER));
        child.setArguments({base.path()});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        ASSERT_TRUE(child.waitForStarted(10000));
        // Wait until the stores are loaded, then let the loop run for a random while.
        QByteArray output;
        while (output.count('\n') < 3 && child.state() == QProcess::Running) {
            child.waitForReadyRead(10000);
            output += child.readAllStandardOutput();
        }
        ASSERT_EQ(child.state(), QProcess::Running) << output.toStdString();
        // Long enough for several saves, each synced to disk (file and folder) before the next.
        QThread::usleep(random.bounded(0, 80000));
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the helper stopped by itself";
        output += child.readAllStandardOutput();
        std::map<char, Progress> progress = parse(output);

        LearningPositionStore positions(base.path());
        AnchoredBookmarkStore bookmarks(base.path());
        ASSERT_FALSE(positions.persistenceError().has_value()) << positions.persistenceErrorText().toStdString();
        ASSERT_FALSE(bookmarks.persistenceError().has_value()) << bookmarks.persistenceErrorText().toStdString();
        LearningStore learning(base.path());
        ::test::await(learning.whenLoaded());
        ASSERT_FALSE(learning.persistenceError().has_value()) << learning.persistenceErrorText().toStdString();
        const std::optional<ComponentLearningPosition> position = positions.position({std::nullopt, 1, 2});
        const qint64 positionValue = position ? qint64(*position->videoResumeSeconds) : 0;
        const qint64 bookmarkValue = bookmarks.bookmarks().isEmpty() ? 0 : bookmarks.bookmarks().first().revision;
        EXPECT_TRUE(progress['P'].allows(positionValue)) << positionValue;
        EXPECT_TRUE(progress['B'].allows(bookmarkValue)) << bookmarkValue;

        const std::optional<LernitLearningRecord> record = learning.record(1);
        const qint64 noteValue = record ? record->typedNote.toLongLong() : 0;
        EXPECT_TRUE(progress['L'].allows(noteValue)) << noteValue;
        if (record) {
            // The note and its drawing come from one save, whenever the kill came.
            const QByteArray drawing = record->pencilDrawingData.value_or(QByteArray());
            EXPECT_EQ(drawing, "drawing " + QByteArray::number(noteValue)) << noteValue;
        }

        // A kill during a save leaves its temporary file; the app's start sweeps them.
        const QString learningFolder = QDir(base.path()).filePath(QStringLiteral("VarnelLearning"));
        core::sweepTemporaryFiles(learningFolder);
        const QString drawingsFolder = QDir(learningFolder).filePath(QStringLiteral("drawings"));
        core::sweepTemporaryFiles(drawingsFolder);
        // Drawings of saves the kill cut short are gone once the store has loaded: one file at most.
        const QStringList drawings = QDir(drawingsFolder).entryList(QDir::Files | QDir::Hidden);
        EXPECT_LE(drawings.size(), 1) << drawings.join(u' ').toStdString();
        const QStringList left = QDir(learningFolder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : left)
            EXPECT_FALSE(core::isTemporaryFileName(name)) << name.toStdString();
        for (const QString &name : left)
            ASSERT_FALSE(name.contains(QStringLiteral(".corrupt-"))) << name.toStdString();
        if (::testing::Test::HasFailure())
            return;
        bool saved = false, underWay = false;
        for (const auto &[store, p] : progress) {
            saved |= p.saved >= 0;
            underWay |= p.attempted > std::max(p.saved, p.ready);
        }
        tally.killsAfterASave += saved;
        tally.killsDuringAChange += underWay;
    }
}

} // namespace

TEST(LearningDurability, EveryKillLeavesFilesThatLoadWithAStateThatWasSaved)
{
    // Two lanes side by side halve the time the helpers spend starting up.
    constexpr int lanes = 2;
    const int kills = std::max(killCount(), lanes);
    Tally tallies[lanes];
    std::vector<std::thread> threads;
    for (int lane = 0; lane < lanes; ++lane)
        threads.emplace_back(
            [lane, kills, &tallies] { killRepeatedly(kills / lanes, 20250301 + lane, tallies[lane]); });
    for (std::thread &thread : threads)
        thread.join();
    int killsAfterASave = 0;
    int killsDuringAChange = 0;
    for (const Tally &tally : tallies) {
        killsAfterASave += tally.killsAfterASave;
        killsDuringAChange += tally.killsDuringAChange;
    }
    // The kills really landed while the loop was running, many of them in the middle of a change.
    EXPECT_GT(killsAfterASave, kills / 4);
    EXPECT_GT(killsDuringAChange, kills / 4);
    std::printf("%d kills: %d after a save, %d during a change\n", kills, killsAfterASave, killsDuringAChange);
}
