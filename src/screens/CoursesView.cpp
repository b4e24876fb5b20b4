#include "CoursesView.h"

namespace screens {

CoursesView::CoursesView(app::AppStores &, QWidget *parent)
    : app::ScreenPlaceholder(tr("Courses"), tr("The platform's Courses with their chapters will appear here."), parent)
{
    setObjectName(QStringLiteral("courses-view"));
}

} // namespace screens
