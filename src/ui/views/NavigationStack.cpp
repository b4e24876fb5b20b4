/*
 * Keeps pages in the order they were pushed, so index 0 is the root and the highest index is the
 * top page.
 */
#include "NavigationStack.h"

namespace ui {

NavigationStack::NavigationStack(QWidget *root, QWidget *parent) : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("navigation-stack"));
    addWidget(root);
}

NavigationStack *NavigationStack::of(QWidget *widget)
{
    for (QWidget *current = widget; current; current = current->parentWidget()) {
        if (auto *stack = qobject_cast<NavigationStack *>(current))
            return stack;
    }
    return nullptr;
}

void NavigationStack::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
    Q_EMIT depthChanged(count());
}

void NavigationStack::pop()
{
    if (count() <= 1)
        return;
    QWidget *page = widget(count() - 1);
    setCurrentIndex(count() - 2);
    removeWidget(page);
    // removeWidget() does not delete the page. Deletion waits for the event loop because pop() may
    // be running from a button inside this very page.
    page->deleteLater();
    Q_EMIT depthChanged(count());
}

void NavigationStack::popToRoot()
{
    // Emits depthChanged for each dropped page: from depth 3 it reports 2, then 1.
    while (count() > 1)
        pop();
}

} // namespace ui
