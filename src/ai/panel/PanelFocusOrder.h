#pragma once

// focusStops: where Tab and Shift+Tab stop inside the Ask-AI panel, in the order the panel draws
// its parts. Qt's focus chain follows the order widgets were made in, and the panel makes message
// rows, chips and action buttons only when they are needed, so that chain wanders between the
// list and the bottom rows. Here the parts (header, messages, toast, tray, quick actions,
// composer) come in the order given, each with its stops in the order they were made, except
// that the rows of a part that builds rows out of order (the message list) are taken top to
// bottom. A stop is a widget shown and enabled on the parts' window that takes the focus with Tab
// and forwards it to no other, except a scroll area around stops of its own; a widget inside two
// parts belongs to the first.
// Thread: GUI thread.

#include <QList>

class QWidget;

namespace ai::panel {

struct FocusPart
{
    QWidget *part = nullptr;
    // The widget whose children are the part's rows, drawn top to bottom; none: made order.
    QWidget *rows = nullptr;
};

QList<QWidget *> focusStops(const QList<FocusPart> &parts);

// Moves the focus to the stop after (or before) the focused one and scrolls it into view. Past the
// last (or first) stop the focus leaves `container` for the next widget of the window's chain, or
// comes round to the other end when the window has none outside it. False when the focused widget
// is none of the stops.
enum class FocusDirection { Next, Previous };
bool moveFocus(const QList<QWidget *> &stops, FocusDirection direction, QWidget *container);

} // namespace ai::panel
