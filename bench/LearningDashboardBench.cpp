// The Learning screen with 10,000 learning records (a third of them in progress, so Continue
// studying holds some 3,300 cards) and 10,000 resume positions, offscreen:
//  - the derivation alone (counts, tiles, Continue studying, Recently viewed), first and after one
//    record newly in progress (goal: under 4 ms), beside Continue studying derived from nothing;
//  - the first showing (construction to a painted window);
//  - a redraw after one store change, from the store's publication to the end of the repaint:
//    a bookmark toggled (no card changes) and a record labelled in progress (one new card first).
// Goal for a redraw: one frame (16.7 ms). Redraws are given in wall time and in the GUI thread's
// CPU time (on a busy machine the wall time also counts the waits for a core). Also prints how
// many Continue cards exist as widgets.
// Usage: learning_dashboard_bench

#include "BenchFigures.h"
#include "QuietNavigator.h"
#include "account/AuthenticatedAPIClient.h"
#include "account/AuthenticationStore.h"
#include "account/OAuthConfiguration.h"
#include "account/VarnelOAuthHTTPClient.h"
#include "account/VarnelWebAuthenticationSession.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/LernitAPIClient.h"
#include "core/AtomicFile.h"
#include "core/HttpClient.h"
#include "core/JsonWrite.h"
#include "learner/LearningDashboardModel.h"
#include "learner/views/LearningDashboardView.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/LernitLearningRecord.h"
#include "learning/LernitSnapshot.h"
#include "learning/OfflineLibrary.h"
#include "ui/AppRouter.h"
#include "ui/CoverImageLoader.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using bench::median;
using bench::threadCpuMilliseconds;

constexpr int recordCount = 10000;
constexpr int changes = 15;

// Tokens kept nowhere: the screen only needs a session store to exist.
class NoTokens : public account::OAuthTokenPersisting
{
public:
    QCoro::Task<core::Result<std::optional<account::OAuthTokenSet>, account::AccountError>> load() override
    {
        co_return std::optional<account::OAuthTokenSet>();
    }
    QCoro::Task<core::Result<void, account::AccountError>> save(account::OAuthTokenSet) override { co_return {}; }
    QCoro::Task<core::Result<void, account::AccountError>> remove() override { co_return {}; }
};

bool writeLearningFile(const QString &base)
{
    QJsonArray records;
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone::utc());
    for (int i = 0; i < recordCount; ++i) {
        learning::LernitLearningRecord r
            = learning::LernitLearningRecord::make(1000 + i, QUuid::createUuid(), start.addSecs(i));
        r.isBookmarked = i % 3 == 0;
        r.status = learning::LernitLearningStatus(i % 3);
        r.lastOpenedAt = r.createdAt;
        r.typedNote = QStringLiteral("Notes on eigenvalues. ").repeated(3);
        r.lernitSnapshot = learning::LernitSnapshot {r.lernitID, QStringLiteral("Lernit %1").arg(i),
            QStringLiteral("Summary"), QStringLiteral("Description"), std::nullopt, std::nullopt, true, std::nullopt};
        records.append(r.toJson());
    }
    const QJsonObject envelope {{QStringLiteral("records"), records}, {QStringLiteral("schemaVersion"), 2}};
    return core::writeFileAtomically(
        base + QStringLiteral("/VarnelLearning/learning.json"), *core::json::serialize(envelope))
        .ok();
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

double worst(const std::vector<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir folder;
    if (!writeLearningFile(folder.path())) {
        std::fprintf(stderr, "the learning file could not be written\n");
        return 1;
    }
    learning::LearningStore store(folder.path());
    QCoro::waitFor(store.whenLoaded());
    learning::LearningPositionStore positions(folder.path(), {}, {}, 3600);
    for (int i = 0; i < recordCount; ++i) {
        catalogue::LernitComponent component;
        component.id = 50000 + i;
        component.type = QStringLiteral("pdf");
        core::discardResult(positions.recordDocumentPage({std::nullopt, 1000 + i, component.id}, component,
                                learning::LearningPositionStore::Write::WhenDue, 2 + i % 40, 50),
            "the figures below show what was recorded");
    }
    catalogue::LernitAPIClient::Settings nowhere;
    nowhere.apiBase = QUrl(QStringLiteral("https://127.0.0.1:9/api/v1"));
    catalogue::CatalogStore catalog(catalogue::LernitAPIClient(nowhere),
        catalogue::LernitCache(catalogue::LernitCache::defaultFreshnessInterval, folder.path()));
    learning::OfflineLibrary offline(nullptr, folder.path());
    core::HttpClient http;
    const QString host = QStringLiteral("127.0.0.1:9");
    account::AuthenticationStore session(std::make_unique<NoTokens>(),
        account::VarnelOAuthHTTPClient(
            account::OAuthConfiguration::forSignInHost(host, QStringLiteral("example.varnel.study")), &http),
        account::AuthenticatedAPIClient(QUrl(QStringLiteral("https://%1/api/v1").arg(host)), &http),
        std::make_unique<account::VarnelWebAuthenticationSession>());
    ui::AppRouter router;

    // The derivation alone, as one redraw asks for it.
    const learner::LearningDashboardModel model({catalog, offline, store}, positions);
    std::vector<double> derive;
    qsizetype cards = 0;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        const learner::LearningDashboardModel::Derived derived = model.derive();
        cards = derived.continuing.size() + derived.recent.size();
        derive.push_back(double(timer.nsecsElapsed()) / 1e6);
    }

    // The derivation after one change (a record newly in progress), kept up to date, beside the
    // same list derived from nothing.
    std::vector<double> deriveAfterChange;
    std::vector<double> deriveFromScratch;
    for (int i = 0; i < changes; ++i) {
        const qint64 lernitID = 1000 + 3 * (i + changes) + 2; // completed until now
        if (!QCoro::waitFor(store.setStatus(lernitID, learning::LernitLearningStatus::InProgress)).ok())
            return 1;
        QElapsedTimer timer;
        timer.start();
        const learner::LearningDashboardModel::Derived derived = model.derive();
        deriveAfterChange.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.start();
        const QList<learner::LearningDashboardModel::ResolvedRecord> scratch = model.continueItemsFromScratch();
        deriveFromScratch.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (scratch.size() != derived.continuing.size()) {
            std::fprintf(stderr, "the kept list differs from the derived one\n");
            return 1;
        }
    }

    ui::CoverImageLoader covers;
    QElapsedTimer first;
    first.start();
    bench::QuietNavigator navigator;
    auto *view
        = new learner::LearningDashboardView({catalog, offline, store, positions, session, router, covers}, navigator);
    view->resize(1100, 1400);
    view->show();
    settle();
    view->repaint();
    const double firstShowing = double(first.nsecsElapsed()) / 1e6;
    // The walk of the first showing finds nothing to store here (no catalogue, no saved details).
    settle();

    // Each change is timed from the store's publication to the end of the repaint it causes.
    QElapsedTimer sincePublished;
    double cpuAtPublication = 0;
    QObject::connect(&store, &learning::LearningStore::recordsChanged, [&] {
        sincePublished.start();
        cpuAtPublication = threadCpuMilliseconds();
    });
    std::vector<double> bookmark;
    std::vector<double> inProgress;
    std::vector<double> bookmarkCpu;
    std::vector<double> inProgressCpu;
    for (int i = 0; i < changes; ++i) {
        const qint64 lernitID = 1000 + 3 * i + 2; // not bookmarked, completed
        if (!QCoro::waitFor(store.setBookmarked(lernitID, true)).ok())
            return 1;
        settle(); // delivers the update requests: the offscreen platform paints what is dirty
        bookmark.push_back(double(sincePublished.nsecsElapsed()) / 1e6);
        bookmarkCpu.push_back(threadCpuMilliseconds() - cpuAtPublication);
        if (!QCoro::waitFor(store.setStatus(lernitID, learning::LernitLearningStatus::InProgress)).ok())
            return 1;
        settle();
        inProgress.push_back(double(sincePublished.nsecsElapsed()) / 1e6);
        inProgressCpu.push_back(threadCpuMilliseconds() - cpuAtPublication);
    }
    const qsizetype shown = view->model().derive().continuing.size();
    const qsizetype made = view->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^continue-\\d+$"))).size();

    std::printf("Learning screen, %d records and %d positions, %lld cards:\n", recordCount, recordCount,
        static_cast<long long>(cards));
    std::printf("  derive (model alone)            median %8.2f ms\n", median(derive));
    std::printf("  derive after a new in-progress  median %8.2f ms  worst %8.2f ms  (goal: under 4 ms)\n",
        median(deriveAfterChange), worst(deriveAfterChange));
    std::printf("    Continue studying from nothing median %8.2f ms  (the same list derived in full)\n",
        median(deriveFromScratch));
    std::printf("  first showing                          %8.2f ms\n", firstShowing);
    std::printf("  redraw after a bookmark         median %8.2f ms  worst %8.2f ms  (frame: 16.7 ms)\n",
        median(bookmark), worst(bookmark));
    std::printf("  redraw after a new in-progress  median %8.2f ms  worst %8.2f ms  (%lld Continue cards after)\n",
        median(inProgress), worst(inProgress), static_cast<long long>(shown));
    std::printf("  the same in GUI-thread CPU time: bookmark median %8.2f ms, new in-progress median %8.2f ms\n",
        median(bookmarkCpu), median(inProgressCpu));
    std::printf("  Continue cards made as widgets         %8lld of %lld (the grid builds those in view)\n",
        static_cast<long long>(made), static_cast<long long>(shown));
    delete view;
    return 0;
}
