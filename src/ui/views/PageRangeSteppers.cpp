/*
 * Builds the page-range controls and fills them without emitting their change signals.
 */
#include "PageRangeSteppers.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace ui {

QSpinBox *makePageStepper(const QString &name, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    box->setKeyboardTracking(false);
    // Typing is off, so the value moves only in steps within the range.
    box->findChild<QLineEdit *>()->setReadOnly(true);
    box->setMinimumWidth(96);
    return box;
}

QHBoxLayout *labelledRow(QWidget *label, QWidget *control)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(label, 1, Qt::AlignVCenter);
    row->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

void showPageRange(QSpinBox &from, QSpinBox &to, int first, int last, int limit)
{
    const QSignalBlocker fromBlocker(&from);
    const QSignalBlocker toBlocker(&to);
    // The range goes first because setValue() clamps to it: with an old maximum of 10, page 12
    // would become 10.
    from.setRange(1, limit);
    from.setValue(first);
    // The second stepper cannot go below the first: first 5 with last 3 shows 5.
    to.setRange(first, limit);
    to.setValue(last);
}

} // namespace ui
