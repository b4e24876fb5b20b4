#include "AccountDestinations.h"

#include "account/AuthenticationStore.h"
#include "ai/client/AIServices.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIFileStore.h"
#include "app/AppStores.h"
#include "catalogue/CatalogStore.h"
#include "learner/AppInformation.h"
#include "learner/views/StorageAndPrivacyView.h"
#include "learning/ComponentDownloadStore.h"
#include "learning/OfflineLibrary.h"
#include "ui/AppLinks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace app {

namespace {

QString destinationsTr(const char *text)
{
    return QCoreApplication::translate("AccountDestinations", text);
}

} // namespace

learner::AIDataActions storageAIDataActions()
{
    learner::AIDataActions actions;
    actions.clearCaches = []() -> core::Result<void, QString> {
        ai::AIServices &services = ai::AIServices::shared();
        services.clearAICaches();
        // The removal itself ignores failures; what is still there was not removed.
        if (QFileInfo::exists(ai::AIFileStore::cachesRoot()))
            return core::fail(destinationsTr("The AI source cache could not be removed from this device."));
        return {};
    };
    actions.removeConversations = []() -> core::Result<void, QString> {
        ai::AIServices &services = ai::AIServices::shared();
        services.removeCurrentAccountData();
        const QDir account(services.currentAccountDirectory());
        for (const QString &folder : {QStringLiteral("conversations"), QStringLiteral("jobs")}) {
            if (QFileInfo::exists(account.filePath(folder)))
                return core::fail(destinationsTr("Some AI conversations could not be removed from this device."));
        }
        return {};
    };
    actions.removeConnections = []() -> core::Result<void, QString> {
        const auto removed = ai::AIServices::shared().connections().removeAll();
        if (!removed.ok())
            return core::fail(removed.error().message);
        return {};
    };
    return actions;
}

learner::StorageLocations storageLocations(const AppStores &stores)
{
    learner::StorageLocations locations;
    locations.learningFolder = stores.learningDirectory();
    locations.offlineFolder = stores.offlineLibrary().rootDirectory();
    locations.downloadsFolder = stores.componentDownloads().rootDirectory();
    locations.cacheFolder = stores.cacheDirectory();
    locations.aiSupportRoot = ai::AIFileStore::supportRoot();
    locations.aiCachesRoot = ai::AIFileStore::cachesRoot();
    return locations;
}

screens::AccountViewDestinations accountViewDestinations(AppStores &stores)
{
    screens::AccountViewDestinations destinations;
    destinations.removeAIData = [] { return ai::AIServices::shared().removeCurrentAccountAIData(); };
    AppStores *bundle = &stores;
    destinations.storageAndPrivacy = [bundle]() -> QWidget * {
        learner::StorageAndPrivacyView::Settings settings;
        settings.locations = storageLocations(*bundle);
        settings.signInHost = bundle->authentication().oauthClient().configuration().authorizationURL.host();
        settings.webHost = ui::platformHostName();
        settings.information = learner::AppInformation::buildDictionary();
        return new learner::StorageAndPrivacyView(
            {bundle->catalog(), bundle->featured(), bundle->offlineLibrary(), bundle->componentDownloads(),
                bundle->learning(), bundle->positions(), bundle->anchoredBookmarks(), bundle->authentication()},
            storageAIDataActions(), std::move(settings));
    };
    return destinations;
}

} // namespace app
