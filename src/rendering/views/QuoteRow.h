#pragma once

// QuoteRow: one quoted line of an answer: the text 10 points in from a 3-point bar in the divider
// colour as tall as the text.
//
// Thread: GUI thread. Takes ownership of the text view.

#include <QWidget>

namespace rendering {

class InlineText;

class QuoteRow : public QWidget
{
    Q_OBJECT
public:
    explicit QuoteRow(InlineText *text, QWidget *parent = nullptr);

    InlineText *textView() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    InlineText *m_text;
};

} // namespace rendering
