#include "HomeView.h"

namespace screens {

HomeView::HomeView(QWidget *parent)
    : ui::ScreenPlaceholder(tr("Home"),
        tr("Continue learning, recently opened Lernits, your enrolments and featured picks will appear here."), parent)
{
    setObjectName(QStringLiteral("home-view"));
}

} // namespace screens
