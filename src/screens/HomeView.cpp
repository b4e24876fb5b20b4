#include "HomeView.h"

namespace screens {

HomeView::HomeView(app::AppStores &, QWidget *parent)
    : app::ScreenPlaceholder(tr("Home"),
        tr("Continue learning, recently opened Lernits, your enrolments and featured picks will appear here."), parent)
{
    setObjectName(QStringLiteral("home-view"));
}

} // namespace screens
