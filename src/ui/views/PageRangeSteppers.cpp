#include "PageRangeSteppers.h"

#include <QSignalBlocker>
#include <QSpinBox>

namespace ui {

void showPageRange(QSpinBox &from, QSpinBox &to, int first, int last, int limit)
{
    const QSignalBlocker fromBlocker(&from);
    const QSignalBlocker toBlocker(&to);
    from.setRange(1, limit);
    from.setValue(first);
    to.setRange(first, limit);
    to.setValue(last);
}

} // namespace ui
