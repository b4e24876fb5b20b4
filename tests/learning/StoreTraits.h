/*
 * Maps stores with different calls onto one set of static functions, so that a test template can
 * take its store from a struct. A test can build a store on a folder, change it, count its entries
 * and check the file by the name, list key and version given here. The structs hold no state; all
 * of it lives in the store, the folder and the clock passed in. Where a store works
 * asynchronously, its calls are awaited here, so callers get finished results from all of them.
 */
#pragma once

// The three learning stores seen through one interface, so that the rules they share (load
// outcomes, quarantine, blocked state, failed saves) are tested once for each of them.

#include "LearningTestSupport.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "support/Await.h"

#include <memory>

namespace learning::test {

struct BookmarkStoreTraits
{
    using Store = AnchoredBookmarkStore;
    static QString fileName() { return QStringLiteral("bookmarks.json"); }
    static QString stem() { return QStringLiteral("bookmarks"); }
    static QString listKey() { return QStringLiteral("bookmarks"); }
    static qint64 writtenVersion() { return 1; }
    static std::unique_ptr<Store> make(const QString &base, const ManualClock &clock)
    {
        return std::make_unique<Store>(base, clock.clock(), sequentialIdentifiers());
    }
    // A change that writes the file at once; n makes each call a different change.
    static core::Result<void, LearningPersistenceError> change(Store &store, int n)
    {
        // For n = 1 this is lernit 101 with an anchor on component 1, so different numbers never
        // meet in the same bookmark.
        auto added = store.addBookmark(
            std::nullopt, 100 + n, LearningAnchor::component(n), QStringLiteral("T"), std::nullopt, std::nullopt);
        // The added bookmark is dropped on success, since the shared signature carries nothing but
        // the error.
        if (!added)
            return added.failure();
        return {};
    }
    static core::Result<void, core::FileError> reset(Store &store) { return store.reset(); }
    static qsizetype count(const Store &store) { return store.bookmarks().size(); }
};

struct PositionStoreTraits
{
    using Store = LearningPositionStore;
    static QString fileName() { return QStringLiteral("positions.json"); }
    static QString stem() { return QStringLiteral("positions"); }
    static QString listKey() { return QStringLiteral("positions"); }
    static qint64 writtenVersion() { return 1; }
    static std::unique_ptr<Store> make(const QString &base, const ManualClock &clock)
    {
        return std::make_unique<Store>(base, clock.clock(), sequentialIdentifiers());
    }
    static core::Result<void, LearningPersistenceError> change(Store &store, int n)
    {
        // Write::Now is needed because the default throttle would leave a second change within the
        // interval pending and the file unchanged.
        auto recorded = store.recordDocumentPage(
            {std::nullopt, 100 + n, n}, component(QStringLiteral("pdf"), std::nullopt, n), Store::Write::Now, 1, 10);
        if (!recorded)
            return recorded.failure();
        return {};
    }
    static core::Result<void, core::FileError> reset(Store &store) { return store.reset(); }
    static qsizetype count(const Store &store) { return store.positions().size(); }
};

struct LearningStoreTraits
{
    using Store = LearningStore;
    static QString fileName() { return QStringLiteral("learning.json"); }
    static QString stem() { return QStringLiteral("learning"); }
    static QString listKey() { return QStringLiteral("records"); }
    static qint64 writtenVersion() { return 2; }
    static std::unique_ptr<Store> make(const QString &base, const ManualClock &clock)
    {
        // The constructor returns before loading is done. Waiting here keeps a test from counting
        // or changing records too early.
        auto store = std::make_unique<Store>(base, clock.clock(), sequentialIdentifiers());
        ::test::await(store->whenLoaded());
        return store;
    }
    static core::Result<void, LearningPersistenceError> change(Store &store, int n)
    {
        return ::test::await(store.setBookmarked(100 + n, true));
    }
    static core::Result<void, core::FileError> reset(Store &store) { return ::test::await(store.reset()); }
    static qsizetype count(const Store &store) { return store.records().size(); }
};

} // namespace learning::test
