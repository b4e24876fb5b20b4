#pragma once

// MathBlockView: one display formula of an answer on a muted rounded background: the formula
// typeset at 1.1 times the body size and centred (scrolling sideways when wider than the column),
// or, for an environment the typesetter does not support, its source in monospaced type; below it
// a "Copy LaTeX" button that puts the source as written on the clipboard and then reads "Copied".
// Read as one element: "Formula: " and the source.
//
// Thread: GUI thread.

#include "rendering/views/MathTextView.h"
#include "ui/ColorScheme.h"

#include <QWidget>

namespace rendering {

class CopyButton;
class HorizontalScroller;

class MathBlockView : public QWidget
{
    Q_OBJECT
public:
    explicit MathBlockView(const QString &latex, QWidget *parent = nullptr);

    QString latex() const { return m_latex; }
    // Whether the formula is typeset (false: shown as source).
    bool isTypeset() const { return m_typeset; }
    CopyButton *copyButton() const { return m_copy; }
    MathTextView *formulaView() const { return m_formula; }
    HorizontalScroller *scroller() const { return m_scroller; }

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    QString m_latex;
    bool m_typeset = false;
    MathTextView *m_formula = nullptr;
    HorizontalScroller *m_scroller = nullptr;
    CopyButton *m_copy = nullptr;
    ui::ColorScheme m_builtFor = ui::ColorScheme::Light;
};

} // namespace rendering
