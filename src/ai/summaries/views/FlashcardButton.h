#pragma once

// FlashcardButton: the card of the flashcards view: a button whose content (a layout the view
// fills) sits at the top leading corner of a rounded plate at least 110 points high.
// Thread: GUI thread.

#include "ui/views/ReturnClickButton.h"

namespace ai::summaries::views {

class FlashcardButton : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    explicit FlashcardButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int minimumHeight = 110;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_keyboardFocus = false;
};

} // namespace ai::summaries::views
