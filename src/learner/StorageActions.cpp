/*
 * Turns a storage action into an ordered list of step functions and runs them one after another in
 * a coroutine. forStores() only builds the steps, so nothing is deleted until one is called;
 * stepsOf() picks those of an action and run() passes them to the sequential runner. Removals that
 * finish at once are wrapped to return a task like the ones that must be awaited, so the runner
 * treats both alike. File errors become sentences on the way, which leaves one failure type for
 * the whole chain.
 */
#include "StorageActions.h"

#include "account/AuthenticationStore.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/FeaturedStore.h"
#include "learning/AnchoredBookmarkStore.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/LearningPositionStore.h"
#include "learning/LearningStore.h"
#include "learning/OfflineLibrary.h"

#include <QDir>
#include <QPointer>

namespace learner {

namespace {

StorageActions::Outcome storageFileOutcome(const core::Result<void, core::FileError> &result)
{
    if (result.ok())
        return {};
    return core::fail(StorageActions::describe(result.error()));
}

// The body runs when the step is called, and ready() then wraps its result in a task. An empty
// body counts as success, because calling an empty std::function would throw; this is how an unset
// AI action passes.
StorageActions::Step storageSyncStep(std::function<StorageActions::Outcome()> body)
{
    return [body = std::move(body)] { return StorageActions::ready(body ? body() : StorageActions::Outcome {}); };
}

QCoro::Task<StorageActions::Outcome> storageResetLearning(QPointer<learning::LearningStore> store)
{
    if (!store)
        co_return core::fail(StorageActions::tr("Please try again."));
    // The store is not touched again after this await, so one null test at the start is enough.
    const core::Result<void, core::FileError> result = co_await store->reset();
    co_return storageFileOutcome(result);
}

QCoro::Task<StorageActions::Outcome> storageResetSignIn(QPointer<account::AuthenticationStore> store)
{
    if (!store)
        co_return core::fail(StorageActions::tr("Please try again."));
    // The session's own reset: a new generation, so a sign-in still running cannot install its
    // tokens afterwards; it queues the deletion of the stored set.
    store->resetLocalSignIn();
    // The token store runs its operations in call order, so this deletion ends after the reset's
    // one and tells whether the item is really gone (deleting nothing succeeds).
    account::OAuthTokenPersisting *tokens = store->tokenStore();
    // Without a token store there is no deletion to wait for, so the session's reset alone counts
    // as success.
    if (!tokens)
        co_return StorageActions::Outcome {};
    const core::Result<void, account::AccountError> removed = co_await tokens->remove();
    if (removed.ok())
        co_return StorageActions::Outcome {};
    co_return core::fail(removed.error().message());
}

// The list is taken by value so that it lives in the coroutine's frame: the loop holds a reference
// to a step across each suspension. An empty list succeeds.
QCoro::Task<StorageActions::Outcome> storageRunSteps(QList<StorageActions::Step> steps)
{
    for (const StorageActions::Step &step : steps)
        CORE_CO_TRY(co_await step());
    co_return StorageActions::Outcome {};
}

} // namespace

QCoro::Task<StorageActions::Outcome> StorageActions::ready(Outcome outcome)
{
    co_return outcome;
}

QString StorageActions::describe(const core::FileError &error)
{
    return tr("“%1” could not be deleted: %2").arg(QDir::toNativeSeparators(error.path), error.reason);
}

StorageActions::Steps StorageActions::forStores(const Stores &stores, const AIDataActions &ai)
{
    Steps steps;
    // The steps capture these guarded pointers by value, never the references in stores. A step
    // called after its store was destroyed finds null and returns the failure below instead of
    // using a dead object.
    const QPointer<catalogue::CatalogStore> catalog(&stores.catalog);
    const QPointer<catalogue::FeaturedStore> featured(&stores.featured);
    const QPointer<learning::OfflineLibrary> offline(&stores.offline);
    const QPointer<learning::ComponentDownloadStore> downloads(&stores.downloads);
    const QPointer<learning::LearningStore> learningStore(&stores.learning);
    const QPointer<learning::LearningPositionStore> positions(&stores.positions);
    const QPointer<learning::AnchoredBookmarkStore> bookmarks(&stores.bookmarks);
    const QPointer<account::AuthenticationStore> authentication(&stores.authentication);
    const Outcome gone = core::fail(tr("Please try again."));

    steps.clearCatalogueCache
        = storageSyncStep([catalog, gone] { return catalog ? storageFileOutcome(catalog->clearCache()) : gone; });
    steps.clearFeaturedCache = storageSyncStep([featured, gone]() -> Outcome {
        if (!featured)
            return gone;
        Outcome outcome = storageFileOutcome(featured->cache().clear());
        // The date is forgotten only once the cache is cleared; after a failure it stays.
        if (outcome.ok())
            featured->setLastUpdated(std::nullopt);
        return outcome;
    });
    // The AI functions are copied into the steps, so the caller's AIDataActions need not outlive
    // this call.
    steps.clearAICaches = storageSyncStep(ai.clearCaches);
    steps.removeDownloads
        = storageSyncStep([downloads, gone] { return downloads ? storageFileOutcome(downloads->removeAll()) : gone; });
    steps.removeSavedDetails
        = storageSyncStep([offline, gone] { return offline ? storageFileOutcome(offline->removeAll()) : gone; });
    steps.resetPositions
        = storageSyncStep([positions, gone] { return positions ? storageFileOutcome(positions->reset()) : gone; });
    steps.resetBookmarks
        = storageSyncStep([bookmarks, gone] { return bookmarks ? storageFileOutcome(bookmarks->reset()) : gone; });
    // These two resets have to be awaited, so they bypass storageSyncStep(). The lambda is not a
    // coroutine itself: it passes the pointer by value to one, whose frame keeps its own copy
    // after the lambda is gone.
    steps.resetLearning = [learningStore] { return storageResetLearning(learningStore); };
    steps.resetSignIn = [authentication] { return storageResetSignIn(authentication); };
    steps.removeAIConversations = storageSyncStep(ai.removeConversations);
    steps.removeAIConnections = storageSyncStep(ai.removeConnections);
    return steps;
}

QList<StorageActions::Step> StorageActions::stepsOf(Action action, const Steps &steps)
{
    switch (action) {
    case Action::ClearCachedCatalogue:
        // The order decides what a failure leaves behind. If the featured cache cannot be cleared,
        // the catalogue cache is already gone and the AI caches are untouched.
        return {steps.clearCatalogueCache, steps.clearFeaturedCache, steps.clearAICaches};
    case Action::DeleteDownloadedFiles:
        return {steps.removeDownloads, steps.removeSavedDetails};
    case Action::DeleteLearningData:
        return {steps.resetPositions, steps.resetBookmarks, steps.resetLearning};
    case Action::ResetSignIn:
        return {steps.resetSignIn};
    case Action::ClearAISourceCache:
        return {steps.clearAICaches};
    case Action::DeleteAIConversations:
        return {steps.removeAIConversations};
    // Leaves the switch for the return below it, so each path returns a value. With no default
    // case, a compiler can warn when a new Action is not handled here; statusText() has the same
    // shape.
    case Action::RemoveAIConnections:
        break;
    }
    return {steps.removeAIConnections};
}

QCoro::Task<StorageActions::Outcome> StorageActions::run(Action action, Steps steps)
{
    // Not a coroutine: the steps are picked and copied before the runner starts, so the task does
    // not depend on this function's own steps argument.
    return storageRunSteps(stepsOf(action, steps));
}

// Sees only the action and not its outcome, so the caller must ask for this text after a success
// only.
QString StorageActions::statusText(Action action)
{
    switch (action) {
    case Action::ClearCachedCatalogue:
        return tr("Cached catalogue cleared.");
    case Action::DeleteDownloadedFiles:
        return tr("Downloaded files deleted.");
    case Action::DeleteLearningData:
        return tr("Notes, bookmarks, and progress deleted.");
    case Action::ResetSignIn:
        return tr("Sign-in data cleared. You can sign in again from Account.");
    case Action::ClearAISourceCache:
        return tr("AI source cache cleared.");
    case Action::DeleteAIConversations:
        return tr("AI conversations deleted.");
    case Action::RemoveAIConnections:
        break;
    }
    return tr("AI connections and keys removed.");
}

} // namespace learner
