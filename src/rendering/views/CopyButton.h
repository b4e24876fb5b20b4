#pragma once

// CopyButton: the borderless copy button of formula and code blocks: a symbol and a label in the
// accent text colour ("Copy LaTeX" or "Copy" with the copy symbol), reading "Copied" with a
// checkmark once setCopied() was called; it stays so for the life of the button. Keyboard: Tab to
// it, Space or Return presses it.
//
// Thread: GUI thread.

#include "ui/views/ReturnClickButton.h"

namespace rendering {

class CopyButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    CopyButton(const QString &label, int points, QWidget *parent = nullptr);

    bool isCopied() const { return m_copied; }
    void setCopied();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString symbol() const;

    int m_points;
    bool m_copied = false;
};

} // namespace rendering
