#pragma once

// The Return rule of our stock-drawn push and tool buttons (PushButton, ToolButton): Return or
// Enter, alone or from the keypad, on a focused button clicks it, as Space does. Qt clicks on
// Return only for the default buttons of dialogs; everywhere else a learner who reached a button
// with Tab would press Return and nothing would happen. A dialog's default or auto-default push
// button keeps Qt's own handling, so it clicks once, not twice.
//
// Thread: GUI thread.

class QAbstractButton;
class QKeyEvent;

namespace ui {

// Clicks `button` (animated, so it shows pressed for a moment) when `event` is Return or Enter
// without a modifier, and accepts the event. Returns false, leaving the event alone, for any other
// key; the caller then hands it to its base class.
bool clickOnReturnKey(QAbstractButton &button, QKeyEvent &event);

} // namespace ui
