#include "DiscoverView.h"

namespace screens {

DiscoverView::DiscoverView(app::AppStores &, QWidget *parent)
    : app::ScreenPlaceholder(
        tr("Explore"), tr("Every public Lernit of the catalogue, searchable, will appear here."), parent)
{
    setObjectName(QStringLiteral("discover-view"));
}

} // namespace screens
