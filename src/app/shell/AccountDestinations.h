#pragma once

// The account sheet's destinations in this app: removing the signed-in account's AI data goes to
// the bundle's AI services (its failure reaches the sheet as the learner's sentence), and "Storage
// & Privacy" opens the storage screen over the app's stores, with the AI removals of those AI
// services, each of which reports what it could not remove. The AI connections screen is not part
// of this app yet: its row shows the sheet's own "not available" page.
//
// Thread: GUI thread. The stores must outlive every page built from the destinations.

#include "learner/LocalStorageReport.h"
#include "learner/StorageActions.h"
#include "screens/AccountView.h"

namespace ai {
class AIServices;
}

namespace app {

class AppStores;

screens::AccountViewDestinations accountViewDestinations(AppStores &stores);

// The storage screen's AI removals over the given AI services, which must outlive the actions.
learner::AIDataActions storageAIDataActions(ai::AIServices &services);
// The folders the app's stores and the AI services keep their data in.
learner::StorageLocations storageLocations(const AppStores &stores);

} // namespace app
