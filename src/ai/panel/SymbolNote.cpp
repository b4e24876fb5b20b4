/*
 * Lays out a symbol beside a wrapping text and keeps the accessible name equal to that text, while
 * symbol and colour stay as constructed.
 */
#include "ai/panel/SymbolNote.h"

#include "ui/views/BrowsingWidgets.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>

namespace ai::panel {

SymbolNote::SymbolNote(
    const QString &symbol, const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_color(color)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QFontMetrics metrics(font);
    // Two less than the line height, to pair with the top margin of 1 below: a line of 18 gives a
    // symbol of 16 with 1 above and 1 below.
    const int points = metrics.height() - 2;
    auto *icon = new ui::SymbolView(symbol, points, color, this);
    // Centred on the first line, however many lines the text takes.
    icon->setContentsMargins(0, 1, 0, 0);
    row->addWidget(icon, 0, Qt::AlignTop);
    m_text = ui::makeText(text, font, color, 0, this);
    row->addWidget(m_text, 1);
    setAccessibleName(text);
}

QString SymbolNote::text() const
{
    return m_text->text();
}

void SymbolNote::setText(const QString &text)
{
    m_text->setText(text);
    setAccessibleName(text);
}

} // namespace ai::panel
