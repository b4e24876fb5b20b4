#pragma once

// CompletionButton: the study bar's wide completion toggle: "Completed" with a filled check on the
// success colours while the component shows as complete, else "Mark complete" with an empty circle
// on the accent colours; a rounded plate (radius 14) behind it, at least 44 points high, taking the
// width the row leaves. Its accessible description carries the state ("Completed" or
// "Not completed"). Clicking only emits clicked: the viewer decides what the click stores.
// Thread: GUI thread.

#include "ui/views/ReturnClickButton.h"

namespace study {

class CompletionButton : public ui::ReturnClickButton
{
    Q_OBJECT

public:
    explicit CompletionButton(QWidget *parent = nullptr);

    bool isComplete() const { return m_complete; }
    void setComplete(bool complete);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    bool m_complete = false;
    bool m_keyboardFocus = false;
};

} // namespace study
