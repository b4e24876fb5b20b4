// The catalogue service end to end against the demo platform's generated catalogue, served by the
// in-process HTTPS test server.

#include "CatalogueServer.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/CourseStore.h"
#include "catalogue/FeaturedStore.h"
#include "demo-platform/DemoCatalogue.h"
#include "demo-platform/DemoRoutes.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace catalogue;
using namespace std::chrono_literals;

namespace {

// Runs the stores against the demo platform's routes. A test calls start() before it uses a store,
// because the routes are installed there and not in the constructor.
class DemoPlatformTest : public ::testing::Test
{
protected:
    // The catalogue is given the server's own base address. Delays go through server.pause(),
    // reached through `this`, so the routes depend on the fixture staying alive.
    void start(demo::DemoFaults faults = {}, demo::DemoCatalogueSettings settings = {})
    {
        catalogue = std::make_shared<const demo::DemoCatalogue>(settings, server.url({}).toString());
        demo::installDemoRoutes(server.server(), catalogue, std::move(faults),
            [this](std::chrono::milliseconds delay) { return server.pause(delay); });
    }

    // Each client shares the list of waits in `sleeps`: a retry goes on at once, and the test can
    // still read how long it was meant to wait.
    LernitAPIClient client()
    {
        LernitAPIClient::Settings settings;
        settings.sleep = sleeps.sleep();
        return test::clientFor(server, std::move(settings));
    }

    test::RecordedSleeps sleeps;
    test::FakeClock clock;
    // A fresh folder for each test, so a cache starts empty and nothing saved elsewhere can fill a
    // gap.
    QTemporaryDir folder;
    test::HttpsTestServer server;
    std::shared_ptr<const demo::DemoCatalogue> catalogue;
};

} // namespace

TEST_F(DemoPlatformTest, TheWholeCatalogueArrivesFourPagesAtATime)
{
    demo::DemoFaults faults;
    faults.pageDelay = 40ms; // long enough for a batch to overlap in full
    start(faults);
    CatalogStore store(client(), LernitCache(LernitCache::defaultFreshnessInterval, folder.path()), clock.clock());
    test::await(store.refresh(Force::No));

    EXPECT_EQ(store.lernits().size(), 640);
    EXPECT_EQ(store.totalCount(), 640);
    EXPECT_EQ(store.notice(), std::nullopt);
    // 640 Lernits in 32 requests is 20 to a page, each page fetched once.
    EXPECT_EQ(server.requestCount(), 32);
    EXPECT_EQ(server.maxInFlight(), 4);
    EXPECT_EQ(store.lernits().front().id(), demo::DemoCatalogue::firstLernitID());
    EXPECT_FALSE(store.lernits().front().displayDescription().contains(QLatin1Char('<')));

    // loadDetail() returns the detailed record and also puts it in the list in place of the plain
    // row, at the same index.
    const Lernit detailed = test::await(store.loadDetail(store.lernits().at(3)));
    EXPECT_TRUE(detailed.hasInstructorName());
    EXPECT_EQ(store.lernits().at(3), detailed);
}

TEST_F(DemoPlatformTest, FaultSwitchesGiveTheirOutcomes)
{
    demo::DemoFaults faults;
    // Pairs of page number and HTTP status.
    faults.failingPages = {{5, 503}, {9, 429}};
    faults.failCount = 1; // each fails once, then answers
    faults.retryAfter = "2";
    // Page 3 answers late, so pages asked for alongside it may finish first; the full count of 640
    // shows that no rows are lost.
    faults.slowPages = {3};
    faults.slowDelay = 50ms;
    start(faults);
    CatalogStore store(client(), LernitCache(LernitCache::defaultFreshnessInterval, folder.path()), clock.clock());
    test::await(store.refresh(Force::No));
    EXPECT_EQ(store.lernits().size(), 640);
    EXPECT_EQ(store.notice(), std::nullopt);
    std::vector<std::chrono::milliseconds> waits = sleeps.waits();
    // Sorted so that the check does not depend on which page's wait was recorded first. The 2 s
    // wait matches the retryAfter value set above.
    std::sort(waits.begin(), waits.end());
    EXPECT_EQ(waits, (std::vector<std::chrono::milliseconds> {600ms, 2s}));
}

TEST_F(DemoPlatformTest, APageThatKeepsFailingLeavesAPartialCatalogue)
{
    demo::DemoFaults faults;
    // No failCount is set here, and page 7 goes on failing through the retries.
    faults.failingPages = {{7, 500}};
    start(faults);
    CatalogStore store(client(), LernitCache(LernitCache::defaultFreshnessInterval, folder.path()), clock.clock());
    test::await(store.refresh(Force::No));
    // 31 pages of 20 make 620. The cache folder is new, so no saved Lernits stand in for page 7.
    EXPECT_EQ(store.lernits().size(), 620);
    ASSERT_TRUE(store.notice());
    EXPECT_EQ(store.notice()->message,
        QStringLiteral("Loaded 31 of 32 catalogue pages. Showing everything received plus the last saved Lernits."));
}

TEST_F(DemoPlatformTest, CoursesAndFeaturedPicks)
{
    start();
    CourseStore courses(client());
    test::await(courses.load(Force::No));
    // The total counts all 36 courses, while the list leaves out the 36 / 9 = 4 without chapters.
    EXPECT_EQ(courses.totalCount(), 36);
    EXPECT_EQ(courses.courses().size(), 32); // every ninth has no chapters
    EXPECT_EQ(courses.notice(), std::nullopt);
    EXPECT_FALSE(courses.courses().front().linkedLernits().isEmpty());

    FeaturedStore featured(
        client(), FeaturedCache(FeaturedCache::defaultFreshnessInterval, folder.path()), clock.clock());
    test::await(featured.refresh(Force::No));
    EXPECT_EQ(featured.lernits().size(), 8);
    EXPECT_EQ(featured.courses().size(), 4); // one of the five has no chapters
    EXPECT_EQ(featured.lastError(), std::nullopt);

    // The bytes come straight from the catalogue, without a request. Data that does not decode
    // gives a null image, whose size is 0 x 0, so the size check covers decoding as well.
    const QImage cover = QImage::fromData(demo::DemoCatalogue::coverImage(1001), "PNG");
    EXPECT_EQ(cover.size(), QSize(480, 270));
}
