#pragma once

// GeneralKnowledgeRow: a paragraph that begins with "Beyond the slides:": a globe symbol in the
// tertiary ink, 6 points before the text in the secondary ink, aligned at the top; read as one
// element, "General knowledge: " and the text.
//
// Thread: GUI thread. Takes ownership of the text view.

#include <QWidget>

namespace ui {
class SymbolView;
}

namespace rendering {

class InlineText;

class GeneralKnowledgeRow : public QWidget
{
    Q_OBJECT
public:
    explicit GeneralKnowledgeRow(InlineText *text, QWidget *parent = nullptr);

    InlineText *textView() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ui::SymbolView *m_globe;
    InlineText *m_text;
};

} // namespace rendering
