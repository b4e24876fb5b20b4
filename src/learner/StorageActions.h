#pragma once

// StorageActions: the seven clear and delete actions of the storage screen, each a fixed list of
// steps run in order; the first step that fails stops the action (later steps do not run, earlier
// ones are not undone) and its sentence is the action's failure. Every step reports a failure,
// including the AI cache, the AI conversations and the sign-in's token deletion, so nothing that
// stayed on the device is reported as deleted.
//
// Steps are replaceable function objects: forStores() builds them from the app's stores, tests
// replace one to make it fail (the test machine runs as root, where file modes refuse nothing).
//
// Thread: GUI thread. The stores are not owned and must outlive the actions and their tasks.

#include "core/FileError.h"
#include "core/Result.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QString>

#include <functional>

namespace account {
class AuthenticationStore;
}
namespace catalogue {
class CatalogStore;
class FeaturedStore;
} // namespace catalogue
namespace learning {
class AnchoredBookmarkStore;
class ComponentDownloadStore;
class LearningPositionStore;
class LearningStore;
class OfflineLibrary;
} // namespace learning

namespace learner {

// What the storage screen may do to the AI data, handed down by the app (the AI services sit
// above this library). Each gives the learner's sentence on failure; an empty one succeeds.
struct AIDataActions
{
    std::function<core::Result<void, QString>()> clearCaches;
    std::function<core::Result<void, QString>()> removeConversations;
    std::function<core::Result<void, QString>()> removeConnections;
};

class StorageActions
{
    Q_DECLARE_TR_FUNCTIONS(StorageActions)
public:
    using Outcome = core::Result<void, QString>;
    using Step = std::function<QCoro::Task<Outcome>()>;

    enum class Action {
        ClearCachedCatalogue,
        DeleteDownloadedFiles,
        DeleteLearningData,
        ResetSignIn,
        ClearAISourceCache,
        DeleteAIConversations,
        RemoveAIConnections,
    };

    struct Stores
    {
        catalogue::CatalogStore &catalog;
        catalogue::FeaturedStore &featured;
        learning::OfflineLibrary &offline;
        learning::ComponentDownloadStore &downloads;
        learning::LearningStore &learning;
        learning::LearningPositionStore &positions;
        learning::AnchoredBookmarkStore &bookmarks;
        account::AuthenticationStore &authentication;
    };

    struct Steps
    {
        Step clearCatalogueCache; // the catalogue cache file
        Step clearFeaturedCache; // the featured cache file, then its last update forgotten
        Step clearAICaches;
        Step removeDownloads;
        Step removeSavedDetails; // the whole offline folder
        Step resetPositions;
        Step resetBookmarks;
        Step resetLearning; // the whole learning folder
        Step resetSignIn; // the session's reset, then the stored tokens' deletion confirmed
        Step removeAIConversations;
        Step removeAIConnections;
    };

    static Steps forStores(const Stores &stores, const AIDataActions &ai);

    // The steps of an action, in order.
    static QList<Step> stepsOf(Action action, const Steps &steps);
    static QCoro::Task<Outcome> run(Action action, Steps steps);

    // The status line after a success.
    static QString statusText(Action action);
    // A file removal's failure as a sentence.
    static QString describe(const core::FileError &error);

    static QCoro::Task<Outcome> ready(Outcome outcome);
};

} // namespace learner
