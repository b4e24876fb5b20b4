/*
 * Supplies the account sheet with callbacks for removing AI data and for building the AI
 * connections and storage pages. No page exists until its callback runs; the storage page then
 * gathers its folders, host names and stores afresh. The callbacks hold plain pointers to the
 * store bundle or its AI services, and the pages are made without a parent, so the caller must
 * place or delete them.
 */
#include "AccountDestinations.h"

#include "account/AuthenticationStore.h"
#include "ai/foundation/AIFileStore.h"
#include "ai/screens/views/AIConnectionsView.h"
#include "ai/services/AIServices.h"
#include "app/AppStores.h"
#include "catalogue/CatalogStore.h"
#include "learner/AppInformation.h"
#include "learner/views/StorageAndPrivacyView.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/OfflineLibrary.h"
#include "ui/AppLinks.h"

namespace app {

learner::AIDataActions storageAIDataActions(ai::AIServices &services)
{
    learner::AIDataActions actions;
    // The actions run long after this function has returned, so they capture a copy of this
    // pointer and no local variable.
    ai::AIServices *aiServices = &services;
    actions.clearCaches = [aiServices] { return aiServices->clearAICaches(); };
    actions.removeConversations = [aiServices] { return aiServices->removeCurrentAccountData(); };
    actions.removeConnections = [aiServices] { return aiServices->removeConnections(); };
    return actions;
}

learner::StorageLocations storageLocations(const AppStores &stores)
{
    learner::StorageLocations locations;
    locations.learningFolder = stores.learningDirectory();
    locations.offlineFolder = stores.offlineLibrary().rootDirectory();
    locations.downloadsFolder = stores.componentDownloads().rootDirectory();
    locations.cacheFolder = stores.cacheDirectory();
    // The AI folders come from static functions of AIFileStore, not from the bundle, so they do
    // not depend on which AppStores is passed in.
    locations.aiSupportRoot = ai::AIFileStore::supportRoot();
    locations.aiCachesRoot = ai::AIFileStore::cachesRoot();
    return locations;
}

screens::AccountViewDestinations accountViewDestinations(AppStores &stores)
{
    screens::AccountViewDestinations destinations;
    ai::AIServices *services = &stores.aiServices();
    // Not the same call as the storage screen's removal of conversations, which uses
    // removeCurrentAccountData(); a change to one does not reach the other.
    destinations.removeAIData = [services] { return services->removeCurrentAccountAIData(); };
    destinations.aiConnections = [services]() -> QWidget * {
        return new ai::screens::AIConnectionsView(*services, ai::screens::AIConnectionsView::Bar::Page);
    };
    AppStores *bundle = &stores;
    destinations.storageAndPrivacy = [bundle]() -> QWidget * {
        learner::StorageAndPrivacyView::Settings settings;
        // Filled in inside the callback, so each opening of the page shows the folders and sign-in
        // host in use at that moment.
        settings.locations = storageLocations(*bundle);
        settings.signInHost = bundle->authentication().oauthClient().configuration().authorizationURL.host();
        settings.webHost = ui::platformHostName();
        settings.information = learner::AppInformation::buildDictionary();
        // The stores in the braces are matched by position, so their order must follow the one the
        // view's constructor expects.
        return new learner::StorageAndPrivacyView(
            {bundle->catalog(), bundle->featured(), bundle->offlineLibrary(), bundle->componentDownloads(),
                bundle->learning(), bundle->positions(), bundle->anchoredBookmarks(), bundle->authentication()},
            storageAIDataActions(bundle->aiServices()), std::move(settings));
    };
    return destinations;
}

} // namespace app
