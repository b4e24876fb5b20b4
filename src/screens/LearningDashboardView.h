#pragma once

// LearningDashboardView: the Learning section: a plain page with links to the Library's
// sub-sections.
// Opening a sub-section sets the router's pending Library section and then its tab, in that order.
// Identifiers of the links: "learning-open-library-" followed by the sub-section in lower case.
// Thread: GUI thread. The router is not owned.

#include "ui/AppRouter.h"
#include "ui/views/ScreenPlaceholder.h"

namespace screens {

class LearningDashboardView : public ui::ScreenPlaceholder
{
    Q_OBJECT
public:
    explicit LearningDashboardView(ui::AppRouter &router, QWidget *parent = nullptr);

    void openLibrarySection(ui::AppRouter::LibrarySection section);

private:
    ui::AppRouter &m_router;
};

} // namespace screens
