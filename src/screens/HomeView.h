#pragma once

// HomeView: the Home section. This version is the section's plain page; its lists (continue
// learning, recently opened, enrolled Lernits, featured picks) come later.
// Thread: GUI thread. The stores are not owned.

#include "app/views/ScreenPlaceholder.h"

namespace app {
class AppStores;
}

namespace screens {

class HomeView : public app::ScreenPlaceholder
{
    Q_OBJECT
public:
    explicit HomeView(app::AppStores &stores, QWidget *parent = nullptr);
};

} // namespace screens
