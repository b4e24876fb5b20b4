#include "AccountDestinations.h"

#include "ai/client/AIServices.h"

namespace app {

account::AccountViewDestinations accountViewDestinations()
{
    account::AccountViewDestinations destinations;
    destinations.removeAIData = [] { return ai::AIServices::shared().removeCurrentAccountAIData(); };
    return destinations;
}

} // namespace app
