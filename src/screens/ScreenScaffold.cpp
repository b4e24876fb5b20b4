#include "ScreenScaffold.h"

#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ScreenHeader.h"
#include "ui/views/ScreenScrollArea.h"

#include <QBoxLayout>

namespace screens {

ui::ScreenScrollArea *buildScreenScaffold(QWidget *screen, ui::ScreenHeader *header, const QString &scrollName,
    const std::function<void(QVBoxLayout *above)> &addAbove)
{
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (addAbove)
        addAbove(layout);
    header->setParent(screen);
    layout->addWidget(header);
    ui::addDivider(layout, screen);

    auto *scroll = new ui::ScreenScrollArea(kSectionColumnWidth, screen);
    scroll->setObjectName(scrollName);
    // A Tab stop of its own (arrow keys scroll it): it is read out by the screen it scrolls.
    scroll->setAccessibleName(header->title()->text());
    layout->addWidget(scroll, 1);
    header->alignWith(scroll->columnWidget());
    return scroll;
}

} // namespace screens
