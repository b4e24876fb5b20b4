#pragma once

// CountTile: one count of the Learning screen's tile row: its symbol in the accent colour, the
// value in 20-point bold and the label below, centred; the whole tile is the button. Disabled
// tiles draw faded. Assistive technologies read "<value> <label>" with the hint "Opens the <label>
// list".
//
// Thread: GUI thread.

#include "ui/views/ReturnClickButton.h"

namespace learner {

class CountTile : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    CountTile(const QString &symbol, QWidget *parent = nullptr);

    void setCount(int value, const QString &label);
    int value() const { return m_value; }
    QString label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_value = 0;
    QString m_label;
};

} // namespace learner
