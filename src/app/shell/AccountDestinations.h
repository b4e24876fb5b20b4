#pragma once

// The account sheet's destinations in this app: removing the signed-in account's AI data goes to
// the shared AI services (its failure reaches the sheet as the learner's sentence). The AI
// connections and storage screens are not part of this app yet: their rows show the sheet's own
// "not available" page.
//
// Thread: GUI thread.

#include "account/views/AccountView.h"

namespace app {

account::AccountViewDestinations accountViewDestinations();

} // namespace app
