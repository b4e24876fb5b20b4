#pragma once

// EnrolledLinkButton: the link to the enrolled Lernits on the Learning dashboard: a surface row,
// radius 14, that is one button, with a books symbol, the text and a chevron in the accent colour;
// Return activates it and focus draws an accent outline.
// Thread: GUI thread.

#include "ui/views/ReturnClickButton.h"

namespace learner {

class EnrolledLinkButton : public ui::ReturnClickButton
{
public:
    EnrolledLinkButton(const QString &text, QWidget *parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace learner
