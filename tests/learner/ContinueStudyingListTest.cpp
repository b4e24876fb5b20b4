// Continue studying kept across changes: after every change of a long, mixed sequence the list the
// model keeps up to date equals the list derived from nothing, and small changes do not start over.

#include "catalogue/CatalogStore.h"
#include "catalogue/LernitAPIClient.h"
#include "learner/LearningDashboardModel.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/LernitSnapshot.h"
#include "learning/OfflineLibrary.h"
#include "support/Await.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using learner::LearningDashboardModel;
using learning::LernitLearningStatus;

constexpr qint64 firstLernit = 500;
constexpr int lernitCount = 60;

catalogue::Lernit lernitNamed(qint64 id, const QString &title)
{
    catalogue::Lernit::Fields fields;
    fields.id = id;
    fields.title = title;
    fields.summary = QStringLiteral("Summary");
    return catalogue::Lernit(fields);
}

// Placeholder records are made afresh for each list (a new identifier and date): only their Lernit
// is compared.
void expectSameLists(const QList<LearningDashboardModel::ResolvedRecord> &kept,
    const QList<LearningDashboardModel::ResolvedRecord> &derived, int step)
{
    ASSERT_EQ(kept.size(), derived.size()) << "after change " << step;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const bool placeholder = kept[i].record.revision == 0 && kept[i].record.clientID != derived[i].record.clientID;
        if (placeholder)
            EXPECT_EQ(kept[i].record.lernitID, derived[i].record.lernitID) << "item " << i << " after change " << step;
        else
            EXPECT_TRUE(kept[i].record == derived[i].record) << "item " << i << " after change " << step;
        EXPECT_TRUE(kept[i].lernit == derived[i].lernit) << "item " << i << " after change " << step;
        EXPECT_EQ(kept[i].position, derived[i].position) << "item " << i << " after change " << step;
    }
}

class ContinueStudyingListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        learning = std::make_unique<learning::LearningStore>(folder.path(), clock);
        test::await(learning->whenLoaded());
        positions = std::make_unique<learning::LearningPositionStore>(
            folder.path(), clock, learning::IdentifierMaker(), 3600);
        catalogue::LernitAPIClient::Settings nowhere;
        nowhere.apiBase = QUrl(QStringLiteral("https://127.0.0.1:9/api/v1"));
        catalog = std::make_unique<catalogue::CatalogStore>(catalogue::LernitAPIClient(nowhere),
            catalogue::LernitCache(catalogue::LernitCache::defaultFreshnessInterval, folder.path()));
        offline = std::make_unique<learning::OfflineLibrary>(nullptr, folder.path());
        model = std::make_unique<LearningDashboardModel>(
            learner::LearnerLernitSources {*catalog, *offline, *learning}, *positions);
    }

    void expectUpToDate(int step)
    {
        expectSameLists(model->continueItems(), model->continueItemsFromScratch(), step);
        // The whole derivation shows the same list.
        expectSameLists(model->derive().continuing, model->continueItemsFromScratch(), step);
    }

    void recordPage(qint64 lernitID, int page)
    {
        catalogue::LernitComponent component;
        component.id = 90000 + lernitID;
        component.type = QStringLiteral("pdf");
        ASSERT_TRUE(positions
                        ->recordDocumentPage({std::nullopt, lernitID, component.id}, component,
                            learning::LearningPositionStore::Write::Now, page, 40)
                        .ok());
    }

    QTemporaryDir folder;
    // Often the same moment twice, so that the order of records updated together is exercised.
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone::utc());
    learning::LearningClock clock = [this] { return now; };
    std::unique_ptr<learning::LearningStore> learning;
    std::unique_ptr<learning::LearningPositionStore> positions;
    std::unique_ptr<catalogue::CatalogStore> catalog;
    std::unique_ptr<learning::OfflineLibrary> offline;
    std::unique_ptr<LearningDashboardModel> model;
};

TEST_F(ContinueStudyingListTest, EveryChangeGivesTheListDerivedFromNothing)
{
    // Records with and without a catalogue copy (those without never resolve), half in progress.
    QList<catalogue::Lernit> copies;
    for (int i = 0; i < lernitCount; i += 3)
        copies.append(lernitNamed(firstLernit + i, QStringLiteral("Lernit %1").arg(i)));
    ASSERT_TRUE(test::await(learning->saveSnapshots(copies)).ok());
    for (int i = 0; i < lernitCount; ++i) {
        if (i % 2 == 0)
            ASSERT_TRUE(test::await(learning->setStatus(firstLernit + i, LernitLearningStatus::InProgress)).ok());
        if (i % 4 == 0)
            now = now.addSecs(1);
    }
    expectUpToDate(0);
    const qsizetype startedOver = model->fullContinueDerivations();

    QRandomGenerator random(20261217);
    int step = 1;
    for (; step <= 300; ++step) {
        if (random.bounded(3) == 0)
            now = now.addMSecs(random.bounded(2000));
        // Lernits past the first records are new ones, appended to the records.
        const qint64 lernitID = firstLernit + random.bounded(lernitCount + 20);
        switch (random.bounded(7)) {
        case 0:
        case 1:
            ASSERT_TRUE(test::await(learning->setStatus(lernitID, LernitLearningStatus(random.bounded(3)))).ok());
            break;
        case 2:
            ASSERT_TRUE(test::await(learning->setBookmarked(lernitID, random.bounded(2) == 1)).ok());
            break;
        case 3:
            ASSERT_TRUE(
                test::await(learning->saveNote(lernitID, QStringLiteral("note %1").arg(step), std::nullopt)).ok());
            break;
        case 4:
            ASSERT_TRUE(
                test::await(learning->saveSnapshot(lernitNamed(lernitID, QStringLiteral("Renamed %1").arg(step))))
                    .ok());
            break;
        default:
            recordPage(lernitID, 2 + random.bounded(30));
            break;
        }
        expectUpToDate(step);
        if (HasFailure())
            return;
    }
    // Small changes were applied where they happened; only some ever started over.
    EXPECT_LT(model->fullContinueDerivations() - startedOver, 10);

    // A change the list cannot follow (every record at once) starts over and is still right.
    QList<catalogue::Lernit> all;
    for (int i = 0; i < lernitCount + 20; ++i)
        all.append(lernitNamed(firstLernit + i, QStringLiteral("Again %1").arg(i)));
    ASSERT_TRUE(test::await(learning->saveSnapshots(all)).ok());
    const qsizetype before = model->fullContinueDerivations();
    expectUpToDate(step);
    EXPECT_GT(model->fullContinueDerivations(), before);
    ASSERT_TRUE(positions->reset().ok());
    ASSERT_TRUE(test::await(learning->reset()).ok());
    expectUpToDate(step + 1);
}

} // namespace
