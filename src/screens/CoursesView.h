#pragma once

// CoursesView: the Courses section. This version is the section's plain page; the course list and
// its detail pages come later.
// Thread: GUI thread. The stores are not owned.

#include "app/views/ScreenPlaceholder.h"

namespace app {
class AppStores;
}

namespace screens {

class CoursesView : public app::ScreenPlaceholder
{
    Q_OBJECT
public:
    explicit CoursesView(app::AppStores &stores, QWidget *parent = nullptr);
};

} // namespace screens
