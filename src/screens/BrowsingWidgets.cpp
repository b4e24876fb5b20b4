/*
 * Supplies small display pieces for the browsing screens: coloured text limited in lines, a symbol
 * beside one line of text, and a thin progress bar. The symbol label builds its text through the
 * same helper as free-standing texts, and the bar works out its filled share anew at each paint.
 */
#include "BrowsingWidgets.h"

#include "app/VarnelTheme.h"
#include "app/views/RoundedSurface.h"
#include "app/views/SymbolView.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QPainter>

namespace screens {

app::ClampedText *makeText(const QString &text, const QFont &font, app::NamedColor color, int lines, QWidget *parent)
{
    auto *label = new app::ClampedText(text, parent);
    label->setFont(font);
    label->setColor(color);
    label->setMaximumLines(lines);
    return label;
}

SymbolLabel::SymbolLabel(
    const QString &symbol, const QString &text, const QFont &font, app::NamedColor color, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_color(color)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Sizes the symbol from the font's line height, so it grows with the text: a height of 20
    // gives a symbol of 18.
    const int points = QFontMetrics(font).height() - 2;
    auto *icon = new app::SymbolView(symbol, points, color, this);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    m_text = makeText(text, font, color, 1, this);
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    setAccessibleName(text);
    // Maximum makes the size hint the upper limit, so spare width in a row goes to its other items
    // and not between symbol and text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString SymbolLabel::text() const
{
    return m_text->text();
}

LinearProgressBar::LinearProgressBar(qint64 value, qint64 total, app::NamedColor tint, QWidget *parent)
    : QWidget(parent), m_value(value), m_total(total), m_tint(tint)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double LinearProgressBar::fraction() const
{
    // A total of zero or less counts as no progress and avoids the division. Otherwise 3 of 4
    // gives 0.75, and 5 of 4 is held at 1.
    if (m_total <= 0)
        return 0;
    return std::clamp(double(m_value) / double(m_total), 0.0, 1.0);
}

void LinearProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    painter.fillPath(app::RoundedSurface::outline(track, radius), app::VarnelTheme::color(app::NamedColor::VDivider));
    const qreal filled = track.width() * fraction();
    // Zero progress leaves the bare track. Any other share is at least as wide as the bar is high,
    // so the round ends keep their shape: 1 of 100 on a 200-wide bar would be 2 wide and is drawn
    // 6 wide.
    if (filled > 0) {
        painter.fillPath(
            app::RoundedSurface::outline(QRectF(0, 0, std::max(filled, track.height()), track.height()), radius),
            app::VarnelTheme::color(m_tint));
    }
}

} // namespace screens
