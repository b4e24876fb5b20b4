#pragma once

// The two steppers of a page-range form ("From page", "To page"): a stepper shows the page in words
// on its label beside arrows that move it one page at a time; a row puts a label and its control
// side by side.
// Thread: GUI thread.

#include <QString>

class QHBoxLayout;
class QSpinBox;
class QWidget;

namespace ui {

QSpinBox *makePageStepper(const QString &name, QWidget *parent);
QHBoxLayout *labelledRow(QWidget *label, QWidget *control);
// Shows a range without reporting it back: the first stepper runs 1…limit, the second first…limit.
void showPageRange(QSpinBox &from, QSpinBox &to, int first, int last, int limit);

} // namespace ui
