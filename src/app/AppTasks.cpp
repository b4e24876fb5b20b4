/*
 * Two coroutines that await store calls one at a time, holding the stores through weak pointers
 * because a store may be destroyed while a task is suspended.
 */
#include "AppTasks.h"

#include "account/AuthenticationStore.h"
#include "ai/services/AIServices.h"
#include "catalogue/CatalogStore.h"
#include "catalogue/CourseStore.h"
#include "catalogue/FeaturedStore.h"

#include <QPointer>

namespace app {

QCoro::Task<> runStartupTask(account::AuthenticationStore *authentication, ai::AIServices *services)
{
    const QPointer<account::AuthenticationStore> store(authentication);
    const QPointer<ai::AIServices> aiServices(services);
    co_await store->restoreSession();
    if (!store || !aiServices)
        co_return;
    // Read only after the restore has finished, so it reflects the restored user; none selects the
    // local data.
    aiServices->setAccount(store->userID());
}

QCoro::Task<> refreshEverything(
    catalogue::CatalogStore *catalog, catalogue::CourseStore *courses, catalogue::FeaturedStore *featured)
{
    const QPointer<catalogue::CatalogStore> catalogStore(catalog);
    const QPointer<catalogue::CourseStore> courseStore(courses);
    const QPointer<catalogue::FeaturedStore> featuredStore(featured);
    co_await catalogStore->refresh(catalogue::Force::Yes);
    // Each later store is checked just before its use, since the preceding await may have
    // outlasted it.
    if (!courseStore)
        co_return;
    co_await courseStore->load(catalogue::Force::Yes);
    if (!featuredStore)
        co_return;
    co_await featuredStore->refresh(catalogue::Force::Yes);
}

} // namespace app
