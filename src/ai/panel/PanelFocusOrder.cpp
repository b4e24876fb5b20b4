#include "ai/panel/PanelFocusOrder.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace ai::panel {

namespace {

bool takesTab(const QWidget *widget, const QWidget *window)
{
    return widget->window() == window && !widget->focusProxy() && (widget->focusPolicy() & Qt::TabFocus)
        && widget->isVisible() && widget->isEnabled();
}

// The top of the row of `rows` that holds `widget`.
int rowTop(QWidget *widget, const QWidget *rows)
{
    QWidget *row = widget;
    while (row->parentWidget() && row->parentWidget() != rows)
        row = row->parentWidget();
    return row->parentWidget() == rows ? row->y() : 0;
}

// The widget after (or before) `from` in the window's chain that takes Tab outside `container`.
QWidget *outside(QWidget *from, FocusDirection direction, QWidget *container)
{
    for (QWidget *widget = from;;) {
        widget = direction == FocusDirection::Next ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == from)
            return nullptr;
        if (widget != container && !container->isAncestorOf(widget) && takesTab(widget, container->window()))
            return widget;
    }
}

} // namespace

QList<QWidget *> focusStops(const QList<FocusPart> &parts)
{
    QList<QWidget *> stops;
    for (const FocusPart &part : parts) {
        if (!part.part || !part.part->isVisible())
            continue;
        QList<QWidget *> candidates = part.part->findChildren<QWidget *>();
        candidates.prepend(part.part);
        QList<QWidget *> own;
        for (QWidget *candidate : std::as_const(candidates)) {
            if (takesTab(candidate, part.part->window()) && !stops.contains(candidate))
                own.append(candidate);
        }
        // A scroll area around stops of its own is no stop: it has no name and shows no focus, and
        // the stops inside scroll it.
        own.removeIf([&own](QWidget *widget) {
            return qobject_cast<QAbstractScrollArea *>(widget)
                && std::any_of(own.begin(), own.end(), [widget](QWidget *inside) {
                       return widget->isAncestorOf(inside) && !qobject_cast<QAbstractScrollArea *>(inside);
                   });
        });
        if (part.rows) {
            std::stable_sort(own.begin(), own.end(),
                [&part](QWidget *a, QWidget *b) { return rowTop(a, part.rows) < rowTop(b, part.rows); });
        }
        stops.append(own);
    }
    return stops;
}

bool moveFocus(const QList<QWidget *> &stops, FocusDirection direction, QWidget *container)
{
    QWidget *current = QApplication::focusWidget();
    const qsizetype at = stops.indexOf(current);
    if (at < 0)
        return false;
    const qsizetype to = at + (direction == FocusDirection::Next ? 1 : -1);
    QWidget *target = nullptr;
    if (to >= 0 && to < stops.size())
        target = stops[to];
    else if (!(target = outside(current, direction, container)))
        target = direction == FocusDirection::Next ? stops.first() : stops.last();
    target->setFocus(direction == FocusDirection::Next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Qt's scroll areas bring a child into view only when their own focusNextPrevChild moved the focus.
    for (QWidget *above = target->parentWidget(); above; above = above->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(above))
            scroll->ensureWidgetVisible(target, 0, 8);
    }
    return true;
}

} // namespace ai::panel
