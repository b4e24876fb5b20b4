#pragma once

// PracticeOptionRow: one answer option of a multiple-choice question as a button: a symbol (plain
// circle, chosen, or the correct answer's check), then the letter and the option text as plain
// text, wrapping, on a rounded plate at least 44 points high. Assistive technologies read its
// state as the element's value ("Correct answer", "Selected" or nothing).
// Thread: GUI thread.

#include "ui/views/ReturnClickButton.h"

namespace ui {
class ClampedText;
class SymbolView;
} // namespace ui

namespace ai::summaries::views {

class PracticeOptionRow : public ui::ReturnClickButton
{
    Q_OBJECT
public:
    enum class Mark {
        None,
        Selected,
        Correct,
    };

    PracticeOptionRow(const QString &label, QWidget *parent = nullptr);

    // The symbol and the accessibility value: the correct answer's mark wins over the choice.
    void setMark(Mark mark);
    Mark mark() const { return m_mark; }
    // The chosen option's plate is drawn in the soft accent colour.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QString label() const;
    QString accessibilityValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    static constexpr int minimumHeight = 44;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Mark m_mark = Mark::None;
    bool m_selected = false;
    ui::SymbolView *m_symbol;
    ui::ClampedText *m_text;
    // The focus ring shows only when the keyboard brought the focus here.
    bool m_keyboardFocus = false;
};

} // namespace ai::summaries::views
