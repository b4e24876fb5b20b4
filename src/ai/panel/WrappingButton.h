#pragma once

// WrappingButton: the secondary button look (outlined, accent text on the soft accent fill) for a
// label that names the learner's connection: the label wraps onto as many centred lines as the
// width needs instead of being cut short, and the height follows (height for width). Return and
// Space press it; a focus ring shows when it was reached by keyboard.
// Thread: GUI thread.

#include "ui/views/ReturnClickButton.h"

namespace ai::panel {

class WrappingButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    explicit WrappingButton(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    QRect textBounds(int width) const;

    bool m_keyboardFocus = false;
};

} // namespace ai::panel
