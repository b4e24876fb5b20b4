#pragma once

// The Home page's stores on top of the browsing fixture: featured picks from the demo platform,
// learning records, resume positions and downloaded files in the temporary folder, and a session
// store that is signed out or signed in with enrolments handed to it.

#include "BrowsingFixture.h"
#include "account/AccountEnrolments.h"
#include "catalogue/FeaturedCache.h"
#include "catalogue/FeaturedStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/DownloadedComponentRecord.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "screens/HomeView.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>

namespace hometest {

class HomeFixture : public browsingtest::BrowsingFixture
{
protected:
    // The pages start catalogue refreshes whose cache reads run on the global thread pool; they
    // must end before the stores (and, after the last test, the pool) go.
    void TearDown() override
    {
        window.reset();
        // A cancelled refresh may still start its cache read a few event-loop turns later.
        int quiet = 0;
        for (int round = 0; round < 200 && quiet < 10; ++round) {
            QTest::qWait(20);
            quiet = QThreadPool::globalInstance()->activeThreadCount() == 0 ? quiet + 1 : 0;
        }
        QThreadPool::globalInstance()->waitForDone(10000);
        settle();
    }

    void makeHomeStores()
    {
        featured = std::make_unique<catalogue::FeaturedStore>(test::clientFor(server),
            catalogue::FeaturedCache(catalogue::FeaturedCache::defaultFreshnessInterval, folder.path() + "/featured"));
        learningStore = std::make_unique<learning::LearningStore>(folder.path() + "/data");
        positions = std::make_unique<learning::LearningPositionStore>(folder.path() + "/data");
        downloads = std::make_unique<learning::ComponentDownloadStore>(&http, folder.path() + "/components");
    }

    // Writes `count` downloaded files and their list, then reads them into a new download store.
    void writeDownloads(int count)
    {
        const QString root = folder.path() + "/components";
        QDir().mkpath(root + "/Files");
        QJsonArray list;
        for (int i = 0; i < count; ++i) {
            learning::DownloadedComponentRecord record;
            record.lernitID = 900 + i;
            record.lernitTitle = QStringLiteral("Offline Lernit %1").arg(i + 1);
            record.component.id = 50 + i;
            record.component.title = QStringLiteral("Worksheet %1").arg(i + 1);
            record.component.type = QStringLiteral("pdf");
            record.localFilename = QStringLiteral("file-%1.pdf").arg(i);
            record.byteCount = 4;
            record.downloadedAt = QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC);
            QFile file(root + "/Files/" + record.localFilename);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("%PDF");
            list.append(record.toJson());
        }
        QFile listFile(root + "/downloads.json");
        EXPECT_TRUE(listFile.open(QIODevice::WriteOnly));
        listFile.write(QJsonDocument(list).toJson());
        listFile.close();
        downloads = std::make_unique<learning::ComponentDownloadStore>(&http, root);
    }

    account::AuthenticationStore &authentication() { return signedIn ? *signedIn->store : *session.store; }

    void signIn(const QList<catalogue::Lernit> &enrolled)
    {
        signedIn = std::make_unique<apptest::SessionFixture>(apptest::Session::SignedIn);
        ASSERT_EQ(signedIn->store->phase(), account::AuthenticationStore::Phase::signedIn);
        QList<catalogue::EnrolledLernit> rows;
        for (const catalogue::Lernit &lernit : enrolled)
            rows.append({lernit, std::nullopt});
        account::AccountEnrolments enrolments;
        enrolments.applyLernitEnrolments(rows);
        signedIn->store->applyEnrolments(enrolments);
    }

    screens::HomeView::Stores stores()
    {
        return {*catalog, *courses, *featured, *learningStore, *positions, *downloads, authentication(), covers};
    }

    // The page loads the stores in turn; a load asked for while one runs returns at once, so the
    // calls below only start what has not started, and the wait is for what the stores publish at
    // the end (the demo platform serves Lernits, Courses and featured picks).
    void waitForStores()
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !catalog->lernits().isEmpty() && !catalog->isLoading() && !catalog->isRefreshing(); }, 20000));
        test::await(courses->load(catalogue::Force::No));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !courses->courses().isEmpty() && !courses->isLoading() && !courses->isRefreshing(); }, 20000));
        test::await(featured->refresh(catalogue::Force::No));
        // Both lists arrived (lastUpdated) and the refresh, which loads while nothing is shown,
        // has ended with its cache write.
        ASSERT_TRUE(QTest::qWaitFor([&] { return featured->lastUpdated() && !featured->isLoading(); }, 20000));
        settle();
    }

    static catalogue::LernitComponent component(qint64 id, const QString &type)
    {
        catalogue::LernitComponent part;
        part.id = id;
        part.type = type;
        part.title = QStringLiteral("Part %1").arg(id);
        return part;
    }

    void recordPage(qint64 lernitID, qint64 componentID, qint64 page, std::optional<qint64> count,
        std::optional<qint64> courseID = std::nullopt)
    {
        const auto result = positions->recordDocumentPage({courseID, lernitID, componentID},
            component(componentID, QStringLiteral("pdf")), learning::LearningPositionStore::Write::Now, page, count);
        EXPECT_TRUE(bool(result));
    }

    void recordVideo(qint64 lernitID, qint64 componentID, double seconds, double duration)
    {
        const auto result = positions->recordVideoProgress({std::nullopt, lernitID, componentID},
            component(componentID, QStringLiteral("video")), learning::LearningPositionStore::Write::Now, seconds,
            duration);
        EXPECT_TRUE(bool(result));
    }

    std::unique_ptr<catalogue::FeaturedStore> featured;
    std::unique_ptr<learning::LearningStore> learningStore;
    std::unique_ptr<learning::LearningPositionStore> positions;
    std::unique_ptr<learning::ComponentDownloadStore> downloads;
    std::unique_ptr<apptest::SessionFixture> signedIn;
};

} // namespace hometest
