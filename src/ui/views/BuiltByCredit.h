#pragma once

// BuiltByCredit: the credit line that names who built the app and opens their web site. Compact:
// "by <maker>"; otherwise "BUILT BY" beside the maker's name in capitals (stacked at the
// accessibility text sizes). At least 44 points tall; the whole widget is the click target.
// Assistive technologies read "Built by <maker>" with the hint "Opens <host>".
// Thread: GUI thread.

#include "ui/DynamicTypeSize.h"
#include "ui/views/ReturnClickButton.h"

namespace ui {

class BuiltByCredit : public ReturnClickButton
{
    Q_OBJECT
public:
    enum class Form {
        Compact,
        Full,
    };

    explicit BuiltByCredit(Form form, QWidget *parent = nullptr);
    BuiltByCredit(Form form, DynamicTypeSize textSize, QWidget *parent = nullptr);

    Form form() const { return m_form; }
    // The texts shown, in order.
    QStringList texts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont fontOf(int index) const;
    bool stacked() const;

    Form m_form;
    DynamicTypeSize m_textSize;
};

} // namespace ui
