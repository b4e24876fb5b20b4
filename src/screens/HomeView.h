#pragma once

// HomeView: the Home section. This version is the section's plain page; its lists (continue
// learning, recently opened, enrolled Lernits, featured picks) come later.
// Thread: GUI thread. The stores are not owned.

#include "ui/views/ScreenPlaceholder.h"


namespace screens {

class HomeView : public ui::ScreenPlaceholder
{
    Q_OBJECT
public:
    explicit HomeView(QWidget *parent = nullptr);
};

} // namespace screens
