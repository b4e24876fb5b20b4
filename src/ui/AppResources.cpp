#include "AppResources.h"

#include <QtGlobal>

#include <mutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initVarnelResources()
{
    Q_INIT_RESOURCE(varnel);
}

namespace ui {

void ensureAppResources()
{
    static std::once_flag once;
    std::call_once(once, initVarnelResources);
}

} // namespace ui
