/*
 * Drives a whole AIServices object through account switches and data removals, then checks the
 * effects in the stores, the key vault and the folders on disk. Most tests run on a fixture whose
 * roots lie in a temporary folder and whose keys stay in memory. The account key ties the parts
 * together: it names the account's folder under the support root and is half of the lookup for a
 * secret. Work that outlives a call, such as a paused job or its file write, is waited for before
 * the disk is checked.
 */
#include "ai/services/AIServices.h"

#include "ai/client/AITransport.h"
#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "ai/summaries/SummaryJobFiles.h"
#include "ai/summaries/SummaryJobSamples.h"
#include "ai/summaries/WaitingRunLoop.h"
#include "support/Settle.h"
#include "support/SmallFileSystem.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using ai::AIServices;

namespace {

// Builds the services over a temporary folder, starting with no account set, so the tests find
// their first data under the key "local". The folder and the transport are declared before the
// services, so they are destroyed after the services that use them.
class AIServicesRootTest : public ::testing::Test
{
protected:
    AIServicesRootTest()
    {
        AIServices::Parts parts;
        auto vault = std::make_unique<ai::InMemoryAICredentialVault>();
        // The services take ownership of the vault, so the plain pointer is taken before the move.
        // It is valid only as long as the services live, and lets tests read secrets without going
        // through the connection store.
        memoryVault = vault.get();
        parts.vault = std::move(vault);
        parts.transport = &transport;
        parts.supportRoot = folder.filePath(QStringLiteral("support"));
        parts.cachesRoot = folder.filePath(QStringLiteral("caches"));
        services = std::make_unique<AIServices>(std::move(parts));
    }

    QString cachesRoot() const { return folder.filePath(QStringLiteral("caches")); }
    QString accountFolder(const QString &key) const { return folder.filePath(QStringLiteral("support/") + key); }

    ai::AIConnection saveConnection(const QString &name, const QString &key)
    {
        ai::AIConnection connection;
        connection.id = QUuid::createUuid();
        connection.name = name;
        connection.baseURL = QUrl(QStringLiteral("https://api.example.org/v1"));
        connection.defaultModel = QStringLiteral("m");
        EXPECT_TRUE(services->connections().save(connection, key, {}).ok());
        return connection;
    }

    // Writes the index straight to disk, past the conversation store, which shows the entry only
    // once it reads the folder again. Only the index is written, no conversation file, which is
    // enough for the list of titles. A failed ASSERT here returns from this helper, not from the
    // calling test.
    void writeConversationIndex(const QString &accountKey, const QString &title)
    {
        const ai::conversations::AIConversationIndexEntry entry {QUuid::createUuid(), title, ai::ConversationScope {},
            QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), 2};
        const QJsonObject index {
            {QStringLiteral("schemaVersion"), 1}, {QStringLiteral("conversations"), QJsonArray {entry.toJson()}}};
        ASSERT_TRUE(
            ai::AIFileStore::writeFile(accountFolder(accountKey) + QStringLiteral("/conversations/index.json"), index)
                .ok());
    }

    QTemporaryDir folder;
    ai::AITransport transport;
    ai::InMemoryAICredentialVault *memoryVault = nullptr;
    std::unique_ptr<AIServices> services;
};

} // namespace

TEST(AIServices, AccountKeyIsLocalForNobodyAndSixteenHexDigitsOtherwise)
{
    EXPECT_EQ(AIServices::accountKey(std::nullopt), QStringLiteral("local"));
    EXPECT_EQ(AIServices::accountKey(QString()), QStringLiteral("local"));
    const QString key = AIServices::accountKey(QStringLiteral("42"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(key).hasMatch()) << key.toStdString();
    EXPECT_EQ(AIServices::accountKey(QStringLiteral("42")), key);
    EXPECT_NE(AIServices::accountKey(QStringLiteral("43")), key);
    // An account whose identifier is the word "local" must still get a hex key, or it would share
    // a folder with the state where nobody is signed in.
    EXPECT_NE(AIServices::accountKey(QStringLiteral("local")), QStringLiteral("local"));
}

TEST(AIServices, SwitchesOnlyWhenTheKeyChanges)
{
    AIServices services(AIServices::standardParts());
    EXPECT_EQ(services.root(), ai::AIFileStore::supportRoot());
    EXPECT_EQ(services.connections().accountKey(), QStringLiteral("local"));
    int switches = 0;
    const auto connection = QObject::connect(&services, &AIServices::accountKeyChanged, [&] { ++switches; });
    // The counter follows the key, not the calls: no account on top of "local" leaves it at 0,
    // "learner-1" given twice adds one, and the empty string, which maps back to "local", makes it
    // 2.
    services.setAccount(std::nullopt);
    EXPECT_EQ(services.currentAccountKey(), QStringLiteral("local"));
    EXPECT_EQ(switches, 0);
    services.setAccount(QStringLiteral("learner-1"));
    services.setAccount(QStringLiteral("learner-1"));
    EXPECT_EQ(switches, 1);
    EXPECT_EQ(services.connections().accountKey(), AIServices::accountKey(QStringLiteral("learner-1")));
    services.setAccount(QString());
    EXPECT_EQ(services.currentAccountKey(), QStringLiteral("local"));
    EXPECT_EQ(switches, 2);
    // The lambda writes to a local counter that is destroyed before the services, so the link is
    // cut while both still exist.
    QObject::disconnect(connection);
}

TEST_F(AIServicesRootTest, TheSameAccountAgainStopsNothingAndKeepsTheCaches)
{
    ASSERT_TRUE(QDir().mkpath(cachesRoot() + QStringLiteral("/extracts")));
    const core::CancelToken stream;
    services->conversations().setStreamTask(stream);
    summary_test::WaitingLoop run;
    services->jobs().setRunLoop(run.loop());
    services->jobs().start(summary_test::sampleJob({1, 2}), nullptr, nullptr);

    services->setAccount(std::nullopt);
    EXPECT_FALSE(stream.isCancelled());
    EXPECT_EQ(*run.live, 1);
    EXPECT_TRUE(services->jobs().isRunning());
    // The loop waits for a pause, so the test has to end it and let the detached work finish
    // before the fixture is torn down. The cache folder is checked after that, so a late removal
    // would be noticed too.
    services->jobs().pause();
    EXPECT_TRUE(test::waitForDetachedWork());
    EXPECT_TRUE(QFileInfo::exists(cachesRoot()));
}

TEST_F(AIServicesRootTest, ASwitchPausesTheRunningJobInTheOldFolderCancelsTheStreamAndEmptiesTheCaches)
{
    ASSERT_TRUE(QDir().mkpath(cachesRoot() + QStringLiteral("/extracts")));
    const core::CancelToken stream;
    services->conversations().setStreamTask(stream);
    summary_test::WaitingLoop run;
    services->jobs().setRunLoop(run.loop());
    services->jobs().start(summary_test::sampleJob({1, 2, 3, 4}, 2), nullptr, nullptr);
    // Edits a copy of the job and puts it back, so that the switch meets one finished batch and
    // one in progress. The first must stay done, while the second must fall back to pending, since
    // its work was cut short.
    ai::summaries::SummaryJob working = *services->jobs().job();
    working.batches[0].state = ai::summaries::SummaryBatch::State::done;
    working.batches[1].state = ai::summaries::SummaryBatch::State::running;
    services->jobs().setJob(working);
    // Kept now because the runner holds no job after the switch, and the saved file can then be
    // found only by its IDs.
    const QUuid jobID = working.id;

    services->setAccount(QStringLiteral("learner-2"));
    const QString key = AIServices::accountKey(QStringLiteral("learner-2"));
    EXPECT_TRUE(stream.isCancelled());
    EXPECT_TRUE(test::waitForDetachedWork());
    EXPECT_EQ(*run.live, 0);
    EXPECT_FALSE(services->jobs().isRunning());
    EXPECT_FALSE(services->jobs().job().has_value());
    EXPECT_EQ(services->jobs().directory(), accountFolder(key));
    EXPECT_EQ(services->conversations().directory(), accountFolder(key));
    EXPECT_FALSE(QFileInfo::exists(cachesRoot()));

    // Saved paused in the old account's folder, the running batch pending again.
    services->jobs().waitForWrites();
    // The path is built from the "local" folder by hand, as the runner's own directory already
    // belongs to the new account.
    const std::optional<ai::summaries::SummaryJob> saved = ai::summaries::jobfiles::load(
        ai::summaries::jobfiles::jobFilePath(accountFolder(QStringLiteral("local")), working.conversationID, jobID));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->state, ai::summaries::JobState::paused);
    EXPECT_EQ(saved->batches[0].state, ai::summaries::SummaryBatch::State::done);
    EXPECT_EQ(saved->batches[1].state, ai::summaries::SummaryBatch::State::pending);
    // The paused job lies in the old account's folder, so the runner, now on the new one, must not
    // offer it even when asked for the same conversation.
    EXPECT_TRUE(services->jobs().resumableJobs(working.conversationID).isEmpty());
}

TEST_F(AIServicesRootTest, SwitchingAwayAndBackRestoresTheFirstAccountsConnectionsAndConversations)
{
    const ai::AIConnection local = saveConnection(QStringLiteral("Mine"), QStringLiteral("sk-local-000000"));
    writeConversationIndex(QStringLiteral("local"), QStringLiteral("Photosynthesis"));
    // The key is "local" already, so this is no switch. The index written above is checked only
    // after the return from "learner-3", when the store has to load it from disk.
    services->setAccount(std::nullopt);
    services->setAccount(QStringLiteral("learner-3"));
    EXPECT_TRUE(services->connections().connections().isEmpty());
    EXPECT_TRUE(services->conversations().conversations().isEmpty());
    saveConnection(QStringLiteral("Theirs"), QStringLiteral("sk-theirs-00000"));

    services->setAccount(std::nullopt);
    ASSERT_EQ(services->connections().connections().size(), 1);
    EXPECT_EQ(services->connections().connections().first().id, local.id);
    ASSERT_EQ(services->conversations().conversations().size(), 1);
    EXPECT_EQ(services->conversations().conversations().first().title, QStringLiteral("Photosynthesis"));
    // A masked secret can be given only if the key is still found under the first account, so this
    // covers the vault as well as the connection list.
    EXPECT_EQ(services->connections().maskedSecret(local.id).has_value(), true);
}

TEST_F(AIServicesRootTest, RemovingTheAccountsDataKeepsItsConnectionsAndKeys)
{
    const ai::AIConnection connection = saveConnection(QStringLiteral("Mine"), QStringLiteral("sk-kept-0000000"));
    writeConversationIndex(QStringLiteral("local"), QStringLiteral("Cells"));
    services->setAccount(std::nullopt);
    // Setting the same account again does not count as a switch, so the store is pointed at its
    // folder directly to pick up the index written behind its back. The check that follows makes
    // sure there is something to remove.
    services->conversations().setDirectory(accountFolder(QStringLiteral("local")));
    ASSERT_EQ(services->conversations().conversations().size(), 1);
    ASSERT_TRUE(QDir().mkpath(accountFolder(QStringLiteral("local")) + QStringLiteral("/jobs/x")));

    ASSERT_TRUE(services->removeCurrentAccountData().ok());
    EXPECT_TRUE(services->conversations().conversations().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(accountFolder(QStringLiteral("local")) + QStringLiteral("/conversations")));
    EXPECT_FALSE(QFileInfo::exists(accountFolder(QStringLiteral("local")) + QStringLiteral("/jobs")));
    EXPECT_TRUE(QFileInfo::exists(services->connections().filePath()));
    EXPECT_EQ(services->connections().connections().size(), 1);
    // Read from the vault itself, so that a connection left in the list without its key would not
    // pass.
    const auto key = memoryVault->secret(connection.id, QStringLiteral("local"));
    ASSERT_TRUE(key.ok());
    EXPECT_EQ(*key, QStringLiteral("sk-kept-0000000"));
}

TEST_F(AIServicesRootTest, RemovingAllAIDataTakesTheConnectionsKeysAndCachesToo)
{
    const ai::AIConnection connection = saveConnection(QStringLiteral("Mine"), QStringLiteral("sk-gone-0000000"));
    ASSERT_TRUE(QDir().mkpath(cachesRoot() + QStringLiteral("/extracts")));
    const auto removed = services->removeCurrentAccountAIData();
    ASSERT_TRUE(removed.ok()) << removed.error().toStdString();
    EXPECT_FALSE(QFileInfo::exists(services->connections().filePath()));
    EXPECT_TRUE(services->connections().connections().isEmpty());
    EXPECT_EQ(*memoryVault->secret(connection.id, QStringLiteral("local")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(cachesRoot()));
}

TEST_F(AIServicesRootTest, ClearingCachesThatAreNotThereDoesNothing)
{
    ASSERT_FALSE(QFileInfo::exists(cachesRoot()));
    // A missing folder counts as success in both the static and the member form, and neither may
    // create it on the way.
    EXPECT_TRUE(AIServices::clearAICaches(cachesRoot()).ok());
    EXPECT_TRUE(services->clearAICaches().ok());
    EXPECT_FALSE(QFileInfo::exists(cachesRoot()));
}

// A folder that cannot be deleted (here a mount point, which even root cannot remove) is reported
// by the removal itself, in the learner's words; everything else is still removed.
TEST_F(AIServicesRootTest, RemovalsReportWhatTheyCouldNotDelete)
{
    test::SmallFileSystem disk;
    VARNEL_REQUIRE_SMALL_FILE_SYSTEM(disk);
    // Gives the mount point some content: the folder inside can be deleted while the root cannot,
    // so the call must report failure and still have emptied the cache.
    ASSERT_TRUE(QDir().mkpath(disk.filePath(QStringLiteral("extracts"))));
    const core::Result<void, QString> cleared = AIServices::clearAICaches(disk.path());
    ASSERT_FALSE(cleared.ok());
    EXPECT_EQ(cleared.error(), QStringLiteral("The AI source cache could not be removed from this device."));
    EXPECT_FALSE(QFileInfo::exists(disk.filePath(QStringLiteral("extracts"))));

    // With the mount point as the caches root, only that step of the full removal can fail. The
    // connections and their keys must go all the same, and the message names just the caches.
    services->setRoots(folder.filePath(QStringLiteral("support")), disk.path());
    const ai::AIConnection connection = saveConnection(QStringLiteral("Mine"), QStringLiteral("sk-gone-0000000"));
    const core::Result<void, QString> removed = services->removeCurrentAccountAIData();
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error(), QStringLiteral("Some AI data could not be removed from this device (caches)."));
    EXPECT_TRUE(services->connections().connections().isEmpty());
    EXPECT_EQ(*memoryVault->secret(connection.id, QStringLiteral("local")), std::nullopt);

    // The account's own folders: "jobs" is made a mount point too.
    const QString jobs = accountFolder(QStringLiteral("local")) + QStringLiteral("/jobs");
    ASSERT_TRUE(QDir().mkpath(jobs));
    // Binds the same disk onto the jobs folder, which makes that folder a mount point that cannot
    // be deleted.
    ASSERT_EQ(::mount(QFile::encodeName(disk.path()).constData(), QFile::encodeName(jobs).constData(), nullptr, MS_BIND,
                  nullptr),
        0)
        << std::strerror(errno);
    // The result is kept and the mount undone before anything is asserted. A failed ASSERT returns
    // at once and would leave the disk mounted inside the temporary folder, which then could not
    // be deleted.
    const core::Result<void, QString> data = services->removeCurrentAccountData();
    ::umount2(QFile::encodeName(jobs).constData(), MNT_DETACH);
    ASSERT_FALSE(data.ok());
    EXPECT_EQ(data.error(), QStringLiteral("Some AI conversations could not be removed from this device."));
}
