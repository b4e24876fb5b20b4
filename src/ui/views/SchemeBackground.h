#pragma once

// SchemeBackground: fills a widget's background with a named colour of the current scheme and
// keeps it in step when the appearance switches while the widget is shown. A palette set once
// from the theme keeps the old scheme's colour, because an explicitly set role does not follow
// the application palette.
//
// Thread: GUI thread. Ownership: the follower is a child of the widget and dies with it.

#include "ui/NamedColor.h"

#include <QPalette>

class QWidget;

namespace ui {

void fillWithSchemeColor(QWidget *widget, NamedColor color, QPalette::ColorRole role = QPalette::Window);

} // namespace ui
