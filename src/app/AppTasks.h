#pragma once

// The app's own asynchronous tasks: the start-up task of each window and the "Refresh Catalogue"
// command. Both run on the GUI thread and never fail: each store reports through its own state.

#include <QCoroTask>

namespace account {
class AuthenticationStore;
}
namespace ai {
class AIServices;
}
namespace catalogue {
class CatalogStore;
class CourseStore;
class FeaturedStore;
} // namespace catalogue

namespace app {

// Restores the platform session (only the first call in a launch does any work), then points the
// AI data at the signed-in account (the local data when nobody is signed in). Ends early, doing
// nothing more, when the session store or the AI services go away.
QCoro::Task<> runStartupTask(account::AuthenticationStore *authentication, ai::AIServices *services);

// Refreshes the catalogue, then the courses, then the featured picks, each forced and each only
// after the previous one has returned. A store that goes away ends the task.
QCoro::Task<> refreshEverything(
    catalogue::CatalogStore *catalog, catalogue::CourseStore *courses, catalogue::FeaturedStore *featured);

} // namespace app
