/*
 * Drives CourseStore against an in-process HTTPS server and checks which courses it keeps, what it
 * announces, and what remains after a failure or a cancellation. The fixture puts one PagedRoute
 * on the courses path; a test fills its pages, makes a store and awaits load(). The route looks
 * its pages up at each request, so a test can swap a page between two loads. Results are read from
 * the store's getters and signals and from the request counts.
 */
#include "catalogue/CourseStore.h"

#include "CatalogueServer.h"
#include "catalogue/ChapterRule.h"
#include "support/Await.h"
#include "support/HttpsTestServer.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace catalogue;
using namespace std::chrono_literals;

namespace {

// A course row: `chapterCount` as stated (none when negative) and `linked` chapters.
QJsonObject courseJson(qint64 id, qint64 chapterCount, int linked)
{
    QJsonObject o {{"id", id}, {"title", QStringLiteral("Course %1").arg(id)}};
    // A negative count leaves the member out, which is a different input from a stated 0.
    if (chapterCount >= 0)
        o.insert("chapter_count", chapterCount);
    QJsonArray chapters;
    for (int i = 0; i < linked; ++i)
        chapters.append(QJsonObject {{"id", 1000 + i}, {"position", i + 1}});
    // Without linked chapters the member is absent rather than an empty array. With linked = 2 the
    // chapters get ids 1000 and 1001 at positions 1 and 2.
    if (linked > 0)
        o.insert("linked_lernits", chapters);
    return o;
}

std::vector<qint64> ids(const QList<VarnelCourse> &courses)
{
    std::vector<qint64> out;
    for (const VarnelCourse &c : courses)
        out.push_back(c.id());
    return out;
}

class CourseStoreTest : public ::testing::Test
{
protected:
    // The handler keeps a pointer to `pages` and reads it at request time, so tests may add pages
    // after this.
    CourseStoreTest() { server.server().Get("/api/v1/courses", pages.handler()); }

    std::unique_ptr<CourseStore> makeStore() { return std::make_unique<CourseStore>(test::clientFor(server)); }

    // Pages of courses with three chapters each; `total` advertised.
    void serve(std::vector<std::vector<qint64>> pageIDs, qint64 total)
    {
        // Pages count from 1 and the vector from 0, hence p - 1 below. `total` is sent as given
        // and need not match the rows, which is how a test advertises more courses than it serves.
        const qint64 last = qint64(pageIDs.size());
        for (qint64 p = 1; p <= last; ++p) {
            QJsonArray rows;
            for (const qint64 id : pageIDs[size_t(p - 1)])
                rows.append(courseJson(id, 3, 3));
            pages.page(int(p), test::json(test::pageBody(rows, p, last, total)));
        }
    }

    test::PagedRoute pages; // outlives the server calling it
    test::HttpsTestServer server;
};

} // namespace

TEST(ChapterRule, EffectiveChapterCount)
{
    struct Case
    {
        qint64 chapterCount; // negative: none stated
        int linked;
        qint64 effective;
    };
    // Each expected value is the larger of the stated and the linked count, with a missing count
    // taken as 0: 2 stated and 4 linked give 4, none stated and 3 linked give 3.
    for (const Case c :
        {Case {0, 2, 2}, Case {5, 0, 5}, Case {-1, 0, 0}, Case {-1, 3, 3}, Case {2, 4, 4}, Case {0, 0, 0}}) {
        const auto course = VarnelCourse::fromJson(courseJson(1, c.chapterCount, c.linked));
        ASSERT_TRUE(course.ok());
        EXPECT_EQ(effectiveChapterCount(*course), c.effective) << c.chapterCount << "/" << c.linked;
    }
}

TEST_F(CourseStoreTest, LoadsOncePerRunAndKeepsOnlyCoursesWithChapters)
{
    // Course 3 has neither a count nor linked chapters and must be dropped; course 1 states 0 but
    // links two, so it stays.
    QJsonArray first {courseJson(1, 0, 2), courseJson(2, 5, 0), courseJson(3, -1, 0), courseJson(4, 3, 3)};
    QJsonArray second;
    // Course 12 states 0 and links nothing, so it is dropped too: 12 rows arrive and 10 are kept.
    for (qint64 id = 5; id <= 12; ++id)
        second.append(courseJson(id, id == 12 ? 0 : 2, 0));
    pages.page(1, test::json(test::pageBody(first, 1, 2, 12)));
    pages.page(2, test::json(test::pageBody(second, 2, 2, 12)));
    auto store = makeStore();
    std::vector<bool> loading;
    // Connected before the load so that both changes of the flag are seen.
    QObject::connect(store.get(), &CourseStore::isLoadingChanged, [&] { loading.push_back(store->isLoading()); });
    test::await(store->load(Force::No));

    EXPECT_EQ(loading, (std::vector<bool> {true, false}));
    EXPECT_EQ(ids(store->courses()), (std::vector<qint64> {1, 2, 4, 5, 6, 7, 8, 9, 10, 11}));
    // The total stays the advertised 12 although 10 courses are kept, and the two dropped ones do
    // not raise a notice about missing courses.
    EXPECT_EQ(store->totalCount(), 12);
    EXPECT_EQ(store->notice(), std::nullopt);

    // The second unforced load sends nothing: the count stays at one request for each of the two
    // pages.
    test::await(store->load(Force::No));
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(CourseStoreTest, AMissingCountWarnsAndStillLoadsOnlyOnce)
{
    // Three rows against an advertised total of 5.
    serve({{1, 2}, {3}}, 5);
    auto store = makeStore();
    test::await(store->load(Force::No));
    ASSERT_TRUE(store->notice());
    EXPECT_EQ(store->notice()->kind, CatalogNotice::Kind::Warning);
    EXPECT_EQ(store->notice()->message, QStringLiteral("Showing 3 of 5 Varnel courses."));
    // An incomplete list still counts as loaded, so an unforced load does not ask again.
    test::await(store->load(Force::No));
    EXPECT_EQ(server.requestCount(), 2);
}

TEST_F(CourseStoreTest, AForcedLoadWhileShownRefreshesAndAFailureKeepsTheCourses)
{
    serve({{1, 2}}, 2);
    auto store = makeStore();
    test::await(store->load(Force::No));
    // Connected after the first load, so the list holds just the forced load's signals. A
    // "loading" entry would mean the store fell back to its first-load state while courses were
    // shown.
    std::vector<std::string> flags;
    QObject::connect(store.get(), &CourseStore::isLoadingChanged, [&] { flags.push_back("loading"); });
    QObject::connect(store.get(), &CourseStore::isRefreshingChanged,
        [&] { flags.push_back(store->isRefreshing() ? "refreshing" : "!refreshing"); });

    // Replaces the good page 1, so the forced load meets the failure.
    pages.page(1, test::json("{}", 503));
    test::await(store->load(Force::Yes));
    EXPECT_EQ(flags, (std::vector<std::string> {"refreshing", "!refreshing"}));
    EXPECT_EQ(ids(store->courses()), (std::vector<qint64> {1, 2}));
    EXPECT_EQ(store->totalCount(), 2);
    ASSERT_TRUE(store->notice());
    EXPECT_EQ(store->notice()->kind, CatalogNotice::Kind::Error);
    EXPECT_EQ(store->notice()->message, QStringLiteral("Varnel returned HTTP 503."));
}

TEST_F(CourseStoreTest, AFailedPageFailsTheWholeLoad)
{
    serve({{1}, {2}, {3}}, 3);
    // Has to follow serve(), which would otherwise overwrite page 2 with a good answer.
    pages.page(2, server.rateLimited("1"));
    auto store = makeStore();
    test::await(store->load(Force::No));
    // Course 1 on the good first page is not shown on its own; neither courses nor a total are
    // published.
    EXPECT_TRUE(store->courses().isEmpty());
    EXPECT_EQ(store->totalCount(), std::nullopt);
    EXPECT_EQ(store->notice()->message, QStringLiteral("The Varnel API rate limit was reached. Try again shortly."));
    // Page 2 is not retried, and page 3 is not requested once page 2 has failed.
    EXPECT_EQ(pages.requests(2), 1);
    EXPECT_EQ(pages.requests(3), 0);
}

TEST_F(CourseStoreTest, ACancelledOrConcurrentLoadChangesOnlyTheFlags)
{
    pages.page(1, server.stalled());
    auto store = makeStore();
    core::CancelToken cancel;
    core::CancelToken joined;
    // A QCoro task starts running when it is called, so the load is already in flight before
    // `running` is awaited.
    QCoro::Task<> running = store->load(Force::No, cancel);
    test::await(store->load(Force::Yes, joined)); // in flight: returns at once
    EXPECT_FALSE(running.isReady());
    EXPECT_TRUE(store->isLoading());
    // The load goes on while one of its callers still waits for it.
    cancel.cancel();
    EXPECT_TRUE(store->isLoading());
    // The timer fires inside the event loop that await() runs. Cancelling the second token leaves
    // no caller waiting, and that ends the stalled load.
    QTimer::singleShot(50ms, [joined] { joined.cancel(); });
    test::await(std::move(running));
    EXPECT_FALSE(store->isLoading());
    // Cancellation is not reported as an error.
    EXPECT_EQ(store->notice(), std::nullopt);
    EXPECT_TRUE(store->courses().isEmpty());
}
