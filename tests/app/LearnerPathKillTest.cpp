// The learner's path cut short by a kill, through the app as main() builds it: signed in, the
// 60-page deck studied and a Chat Completions connection made in this process, the app quits, and
// a second run of this test executable starts the app over the same folders (the same keyring
// session, the peers still here), drives it to the moment and says so; this process kills it with
// SIGKILL there and starts the app again in the same folders. Nothing may have been set aside: an
// answer killed mid-stream reopens as interrupted with the words saved so far, and a deck summary
// killed in its second wave is offered paused and finishes on Resume without sending a done batch
// again, its summary in the conversation once.

#include "DeckNotesProvider.h"
#include "LearnerPathFixture.h"
#include "LearnerPathSteps.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/conversations/MessageKind.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/SummaryJobRunner.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>

using namespace apptest;
using ai::conversations::AIMessageState;
using ai::summaries::JobState;
using ai::summaries::SummaryBatch;

namespace {

// What the second run reads: which moment to reach, the first run's folder, and the authorities
// of its peers. Only a run with the first set has the case that drives the app to the kill.
constexpr const char *killMomentVariable = "VARNEL_KILL_MOMENT";
constexpr const char *killFolderVariable = "VARNEL_KILL_FOLDER";
constexpr const char *killAuthoritiesVariable = "VARNEL_KILL_AUTHORITIES";
const QString answerMoment = QStringLiteral("answer");
const QString summaryMoment = QStringLiteral("summary");
// The second run's line at the moment, followed by the id the parent checks after the restart.
constexpr const char *atTheMoment = "varnel-kill-moment ";
// The second run starts a sanitized app, reads the deck and works up to the moment: on two busy
// cores that takes far longer than one step of the path.
constexpr int childDeadline = 300'000;

// Files the app's stores set aside as damaged, anywhere under the case's folder.
QStringList setAside(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (it.fileName().contains(QLatin1String(".corrupt-")))
            found << file;
    }
    return found;
}

// The conversation file of `id` holds the words as the answer's text.
bool savedWithText(const ai::conversations::AIConversationStore &store, const QUuid &id, const QString &text)
{
    QFile file(store.directory() + QStringLiteral("/conversations/") + id.toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll().contains(QJsonDocument(QJsonArray {text}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

// The second run: the app over the first run's folders, driven to the moment, and then left as it
// is until the kill.
class LearnerPathKillChild : public testing::Test
{
public:
    explicit LearnerPathKillChild(QString moment) : m_moment(std::move(moment)) { }

    void TestBody() override
    {
        ASSERT_TRUE(path.ready()) << path.whyNot.toStdString();
        path.startApp();
        ASSERT_NO_FATAL_FAILURE(steps.backToDeckFromHome());
        QUuid id;
        if (m_moment == answerMoment)
            ASSERT_NO_FATAL_FAILURE(answerStreaming(id));
        else
            ASSERT_NO_FATAL_FAILURE(secondWaveRunning(id));
        std::printf("%s%s\n", atTheMoment, qPrintable(id.toString(QUuid::WithoutBraces)));
        std::fflush(stdout);
        // Left running as it is until the kill.
        EXPECT_FALSE(QTest::qWaitFor([] { return false; }, childDeadline));
        FAIL() << "not killed";
    }

private:
    // The question sent, the answer's first words shown and saved, the rest still to come.
    void answerStreaming(QUuid &conversationID)
    {
        ASSERT_NO_FATAL_FAILURE(steps.sendQuestion());
        const auto &conversations = path.stores().aiServices().conversations();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto &conversation = conversations.currentConversation();
                return conversation && conversation->messages.size() == 2
                    && conversation->messages.last().text == DeckNotesProvider::answerStart
                    && ai::conversations::isInFlight(conversation->messages.last().state);
            },
            pathDeadline));
        conversationID = conversations.currentConversation()->id;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return savedWithText(conversations, conversationID, DeckNotesProvider::answerStart); },
            pathDeadline));
    }

    // The summary started from the plan sheet; its first wave's notes kept in the job's file and
    // the second wave sent.
    void secondWaveRunning(QUuid &jobID)
    {
        ASSERT_NO_FATAL_FAILURE(steps.clickEnabled(QStringLiteral("ai-quick-deck")));
        ASSERT_NE(path.waitFor(QStringLiteral("ai-deck-sheet")), nullptr);
        ASSERT_NO_FATAL_FAILURE(steps.clickEnabled(QStringLiteral("ai-deck-prepare")));
        ASSERT_NO_FATAL_FAILURE(steps.clickEnabled(QStringLiteral("ai-deck-start")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !path.find(QStringLiteral("ai-deck-sheet")); }, pathDeadline));
        ai::summaries::SummaryJobRunner &runner = steps.runner();
        ASSERT_TRUE(runner.job().has_value());
        ASSERT_EQ(runner.job()->batches.size(), 3) << "the gate is for a job of two waves";
        jobID = runner.job()->id;
        const QUuid conversationID = runner.job()->conversationID;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (steps.batchesIn(SummaryBatch::State::done) != 2 || !runner.isRunning())
                    return false;
                for (const auto &saved : runner.resumableJobs(conversationID)) {
                    if (saved.id == jobID
                        && std::count_if(saved.batches.cbegin(), saved.batches.cend(),
                               [](const SummaryBatch &batch) { return batch.state == SummaryBatch::State::done; })
                            == 2)
                        return true;
                }
                return false;
            },
            pathDeadline))
            << steps.describeJob();
    }

    QString m_moment;
    LearnerPathFixture path {LearnerPathFixture::PeersOutside {qEnvironmentVariable(killFolderVariable),
        qEnvironmentVariable(killAuthoritiesVariable).split(QLatin1Char(':'), Qt::SkipEmptyParts)}};
    LearnerPathSteps steps {path, QStringLiteral("learner-path-kill-child")};
};

// The case exists only in the second run, so the list of cases ctest reads never holds it.
const bool childRegistered = [] {
    const char *moment = std::getenv(killMomentVariable);
    if (!moment)
        return false;
    testing::RegisterTest("LearnerPathKillChild", "DrivesTheAppToTheMoment", nullptr, nullptr, __FILE__, __LINE__,
        [moment = QString::fromLatin1(moment)]() -> testing::Test * { return new LearnerPathKillChild(moment); });
    return true;
}();

class LearnerPathKill : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!path.ready())
            VARNEL_MISSING_PEER(path.whyNot.toStdString());
    }

    void TearDown() override
    {
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(pathDeadline);
        }
        // A request still held would keep the provider's thread past the app.
        path.provider().release(DeckNotesProvider::gate);
        if (provider)
            provider->releaseAnswers();
    }

    // Signed in, the deck studied and the provider connected, then quit: what the second run
    // starts from.
    void prepareAndQuit(DeckNotesProvider::Answers answers)
    {
        provider = std::make_unique<DeckNotesProvider>(path.provider(), answers);
        ASSERT_NO_FATAL_FAILURE(steps.signInAndOpenDeck());
        ASSERT_NO_FATAL_FAILURE(steps.connectProvider());
        path.closeApp();
    }

    // Runs the second run to `moment`, waits for `alsoThere` on this side, and kills it there;
    // `id` is what it named at the moment.
    void killAt(const QString &moment, const std::function<bool()> &alsoThere, QUuid &id)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(killMomentVariable), moment);
        environment.insert(QString::fromLatin1(killFolderVariable), path.folder());
        environment.insert(QString::fromLatin1(killAuthoritiesVariable), path.authorityFiles().join(QLatin1Char(':')));
        child.setProcessEnvironment(environment);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--gtest_filter=LearnerPathKillChild.*")});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        ASSERT_TRUE(child.waitForStarted(pathDeadline));
        QByteArray output;
        const auto momentLine = [&output]() -> std::optional<QByteArray> {
            const qsizetype at = output.indexOf(atTheMoment);
            if (at < 0 || output.indexOf('\n', at) < 0)
                return std::nullopt;
            return output.mid(at + qsizetype(strlen(atTheMoment)), output.indexOf('\n', at) - at - strlen(atTheMoment));
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                output += child.readAllStandardOutput();
                return momentLine() || child.state() == QProcess::NotRunning;
            },
            childDeadline))
            << output.toStdString();
        output += child.readAllStandardOutput();
        ASSERT_TRUE(momentLine().has_value()) << "the second run ended first:\n" << output.toStdString();
        id = QUuid::fromString(QString::fromLatin1(*momentLine()));
        ASSERT_FALSE(id.isNull()) << output.toStdString();
        ASSERT_TRUE(QTest::qWaitFor(alsoThere, pathDeadline)) << output.toStdString();
        child.kill(); // SIGKILL
        ASSERT_TRUE(child.waitForFinished(pathDeadline));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the second run ended by itself";
        EXPECT_EQ(setAside(path.folder()), QStringList {});
    }

    std::unique_ptr<DeckNotesProvider> provider;
    LearnerPathFixture path;
    LearnerPathSteps steps {path, QStringLiteral("learner-path-kill")};
    QProcess child;
};

} // namespace

TEST_F(LearnerPathKill, AnswerKilledMidStreamReopensInterrupted)
{
    ASSERT_NO_FATAL_FAILURE(prepareAndQuit(DeckNotesProvider::Answers::HeldMidway));
    QUuid conversationID;
    ASSERT_NO_FATAL_FAILURE(killAt(
        answerMoment, [&] { return provider->answersHeld() == 1; }, conversationID));

    path.startApp();
    ASSERT_NO_FATAL_FAILURE(steps.backToDeckFromHome());
    const auto &conversations = path.stores().aiServices().conversations();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return conversations.currentConversation() && conversations.currentConversation()->id == conversationID;
        },
        pathDeadline));
    const auto &conversation = *conversations.currentConversation();
    ASSERT_EQ(conversation.messages.size(), 2);
    EXPECT_EQ(conversation.messages.last().state, AIMessageState::Interrupted);
    EXPECT_EQ(conversation.messages.last().text, DeckNotesProvider::answerStart);
    EXPECT_FALSE(conversations.isBusy());
    EXPECT_FALSE(conversations.persistenceError().has_value());
    settlePath();
    ASSERT_NO_FATAL_FAILURE(
        steps.screenshot(QStringLiteral("1-interrupted-answer"), path.find(QStringLiteral("ask-ai-panel"))));
    EXPECT_EQ(setAside(path.folder()), QStringList {});
}

TEST_F(LearnerPathKill, DeckSummaryKilledInItsSecondWaveResumesOnce)
{
    ASSERT_NO_FATAL_FAILURE(prepareAndQuit(DeckNotesProvider::Answers::Whole));
    QUuid jobID;
    ASSERT_NO_FATAL_FAILURE(killAt(
        summaryMoment, [&] { return path.provider().heldAt(DeckNotesProvider::gate) == 1; }, jobID));
    // The request the second run left: answered to nobody.
    path.provider().release(DeckNotesProvider::gate);
    const qsizetype mapRequestsBefore = provider->mapRequests().size();
    ASSERT_EQ(mapRequestsBefore, 3);

    path.startApp();
    ASSERT_NO_FATAL_FAILURE(steps.backToDeckFromHome());
    ai::summaries::SummaryJobRunner &runner = steps.runner();
    ASSERT_NE(path.waitFor(QStringLiteral("ai-deck-resume")), nullptr) << steps.describeJob();
    ASSERT_TRUE(runner.job().has_value());
    EXPECT_EQ(runner.job()->id, jobID);
    EXPECT_EQ(runner.job()->state, JobState::paused);
    EXPECT_FALSE(runner.isRunning());
    ASSERT_EQ(steps.batchesIn(SummaryBatch::State::done), 2) << steps.describeJob();
    EXPECT_EQ(steps.batchesIn(SummaryBatch::State::pending), 1) << steps.describeJob();
    QSet<int> donePages;
    for (const SummaryBatch &batch : runner.job()->batches) {
        if (batch.state == SummaryBatch::State::done)
            donePages.unite(QSet<int>(batch.pages.cbegin(), batch.pages.cend()));
    }
    settlePath();
    ASSERT_NO_FATAL_FAILURE(
        steps.screenshot(QStringLiteral("2-paused-card"), path.find(QStringLiteral("ai-deck-card"))));

    ASSERT_NO_FATAL_FAILURE(steps.clickEnabled(QStringLiteral("ai-deck-resume")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !runner.isRunning() && runner.job() && runner.job()->state == JobState::complete; }, pathDeadline))
        << steps.describeJob();
    // Only the batch left went out again, with none of the pages whose notes were kept.
    const QList<QList<int>> sentAgain = provider->mapRequests().mid(mapRequestsBefore);
    ASSERT_EQ(sentAgain.size(), 1);
    EXPECT_TRUE(sentAgain.first().contains(DeckNotesProvider::lastPage));
    EXPECT_FALSE(QSet<int>(sentAgain.first().cbegin(), sentAgain.first().cend()).intersects(donePages));
    const auto &conversation = path.stores().aiServices().conversations().currentConversation();
    ASSERT_TRUE(conversation.has_value());
    EXPECT_EQ(runner.job()->conversationID, conversation->id);
    const auto summaries = std::count_if(conversation->messages.cbegin(), conversation->messages.cend(),
        [&](const auto &message) { return message.kind == ai::conversations::MessageKind::summary(jobID); });
    EXPECT_EQ(summaries, 1);
    EXPECT_EQ(conversation->messages.last().state, AIMessageState::Complete);
    settlePath();
    ASSERT_NO_FATAL_FAILURE(steps.screenshot(QStringLiteral("3-summary"), path.find(QStringLiteral("ask-ai-panel"))));
    EXPECT_EQ(setAside(path.folder()), QStringList {});
}
