#pragma once

// DiscoverView: the Explore section. This version is the section's plain page; the searchable
// catalogue grid comes later.
// Thread: GUI thread. The stores are not owned.

#include "app/views/ScreenPlaceholder.h"

namespace app {
class AppStores;
}

namespace screens {

class DiscoverView : public app::ScreenPlaceholder
{
    Q_OBJECT
public:
    explicit DiscoverView(app::AppStores &stores, QWidget *parent = nullptr);
};

} // namespace screens
