#pragma once

// The study viewer with real stores: learning files in a temporary folder (positions with no
// write interval unless a test asks for one, bookmarks, records, downloads), a catalogue store
// and offline library pointed at an in-process HTTPS server, and a session store (signed out or
// signed in) whose learner API lives on its own HTTPS server. The clock is fixed and moves only
// when a test moves it.

#include "app/SessionFixture.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/CatalogueServer.h"
#include "core/HttpClient.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/OfflineLibrary.h"
#include "study/common/StudyEnvironment.h"
#include "support/HttpsTestServer.h"
#include "ui/CoverImageLoader.h"
#include "ui/ExternalUrlOpener.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace studytest {

class StudyViewerFixture : public ::testing::Test
{
protected:
    explicit StudyViewerFixture(apptest::Session session = apptest::Session::SignedOut,
        double positionWriteInterval = learning::LearningPositionStore::defaultMinimumWriteInterval)
        : session(session)
    {
        const QString data = folder.path() + QStringLiteral("/data");
        clock = std::make_shared<QDateTime>(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
        auto now = [clock = clock] { return *clock; };
        positions = std::make_unique<learning::LearningPositionStore>(
            data, now, learning::randomIdentifier, positionWriteInterval);
        bookmarks = std::make_unique<learning::AnchoredBookmarkStore>(data, now, learning::randomIdentifier);
        learningStore = std::make_unique<learning::LearningStore>(data, now);
        downloads = std::make_unique<learning::ComponentDownloadStore>(&http, data + QStringLiteral("/downloads"));
        catalog = std::make_unique<catalogue::CatalogStore>(test::clientFor(server),
            catalogue::LernitCache(catalogue::LernitCache::defaultFreshnessInterval, folder.path()));
        offline = std::make_unique<learning::OfflineLibrary>(&http, data + QStringLiteral("/offline"));
        // The shared session fetches documents from the test server.
        http.addTrustedAuthorities(server.authorities());
        // Pages handed to the browser are only noted.
        auto opened = openedURLs;
        previousOpener = ui::setExternalUrlOpener([opened](const QUrl &url) { opened->append(url); });
    }

    ~StudyViewerFixture() override { ui::setExternalUrlOpener(previousOpener); }

    // Runs the event loop until `done` holds or `limit` has passed; gives whether it holds.
    template <class Predicate> static bool waitUntil(Predicate done, int limitMs = 10'000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    study::StudyEnvironment environment()
    {
        return {*catalog, *offline, *learningStore, *session.store, *downloads, *positions, *bookmarks, covers};
    }

    void advanceClock(qint64 milliseconds) { *clock = clock->addMSecs(milliseconds); }

    static void settle(int rounds = 5)
    {
        for (int i = 0; i < rounds; ++i)
            QApplication::processEvents();
    }

    QTemporaryDir folder;
    test::HttpsTestServer server;
    core::HttpClient http;
    apptest::SessionFixture session;
    std::shared_ptr<QDateTime> clock;
    std::unique_ptr<learning::LearningPositionStore> positions;
    std::unique_ptr<learning::AnchoredBookmarkStore> bookmarks;
    std::unique_ptr<learning::LearningStore> learningStore;
    std::unique_ptr<learning::ComponentDownloadStore> downloads;
    std::unique_ptr<catalogue::CatalogStore> catalog;
    std::unique_ptr<learning::OfflineLibrary> offline;
    ui::CoverImageLoader covers;
    std::shared_ptr<QList<QUrl>> openedURLs = std::make_shared<QList<QUrl>>();
    ui::ExternalUrlOpener previousOpener;
};

} // namespace studytest
