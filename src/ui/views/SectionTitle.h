#pragma once

// The title over a section of a screen (Home's lists, the Learning dashboard's lists): one text in
// the 20-point bold theme font and the ink colour, read as a heading.
// Thread: GUI thread; the text is owned by `parent`.

#include <QString>

class QWidget;

namespace ui {

class ClampedText;

ClampedText *makeSectionTitle(const QString &text, QWidget *parent);

} // namespace ui
