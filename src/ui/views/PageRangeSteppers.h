#pragma once

// Shows a page range in the two steppers of a range form ("From page", "To page") without
// reporting it back: the first stepper runs 1…limit, the second first…limit.
// Thread: GUI thread.

class QSpinBox;

namespace ui {

void showPageRange(QSpinBox &from, QSpinBox &to, int first, int last, int limit);

} // namespace ui
