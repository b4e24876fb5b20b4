#include "ScreenScaffold.h"

#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ScreenScrollArea.h"

#include <QBoxLayout>

namespace screens {

namespace {

// The widest the browsing screens' column grows on a large window.
constexpr int kBrowsingColumnWidth = 1180;

} // namespace

ui::ScreenScrollArea *buildScreenScaffold(
    QWidget *screen, const QString &scrollName, const std::function<void(QVBoxLayout *top)> &addTop)
{
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    addTop(layout);
    ui::addDivider(layout, screen);

    auto *scroll = new ui::ScreenScrollArea(kBrowsingColumnWidth, screen);
    scroll->setObjectName(scrollName);
    layout->addWidget(scroll, 1);
    return scroll;
}

} // namespace screens
