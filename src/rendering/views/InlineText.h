#pragma once

// InlineText: one run of answer text (a paragraph, a heading, a list item, a table cell) drawn in
// a theme text style and colour. Citation markers are made readable first; inline Markdown is
// styled; when the text holds a formula, the formulas are typeset in place through the answer
// cache. Rebuilt when the colour scheme changes.
//
// Thread: GUI thread.

#include "rendering/views/MathTextView.h"
#include "ui/NamedColor.h"
#include "ui/VarnelTheme.h"

#include <optional>

namespace rendering {

class InlineText : public MathTextView
{
    Q_OBJECT
public:
    InlineText(const QString &text, ui::TextStyle style, std::optional<QFont::Weight> weight, ui::NamedColor color,
        QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Shows another text in the same style, in place (a streamed paragraph that grew).
    void setText(const QString &text);
    // The text as shown and read to assistive technologies (citations made readable).
    QString readableText() const { return m_readable; }
    // Whether the formulas of the text are typeset (the text holds at least one).
    bool drawsFormulas() const { return m_drawsFormulas; }
    QFont font() const { return m_font; }
    ui::NamedColor color() const { return m_color; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    QString m_text;
    QString m_readable;
    ui::TextStyle m_style;
    std::optional<QFont::Weight> m_weight;
    ui::NamedColor m_color;
    QFont m_font;
    bool m_drawsFormulas = false;
    ui::ColorScheme m_builtFor = ui::ColorScheme::Light;
};

} // namespace rendering
