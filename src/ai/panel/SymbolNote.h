#pragma once

// SymbolNote: a system symbol beside a text that wraps onto as many lines as it needs, both in one
// theme colour, the symbol beside the first line. Read as the text alone; the text is never
// interpreted as markup.
// Thread: GUI thread.

#include "ui/NamedColor.h"

#include <QWidget>

namespace ui {
class ClampedText;
}

namespace ai::panel {

class SymbolNote : public QWidget
{
    Q_OBJECT
public:
    SymbolNote(
        const QString &symbol, const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    QString symbol() const { return m_symbol; }
    ui::NamedColor color() const { return m_color; }
    ui::ClampedText *textView() const { return m_text; }

private:
    QString m_symbol;
    ui::NamedColor m_color;
    ui::ClampedText *m_text;
};

} // namespace ai::panel
