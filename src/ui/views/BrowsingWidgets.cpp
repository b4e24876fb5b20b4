/*
 * Builds the small themed pieces out of RoundedSurface, ClampedText and SymbolView, and paints a
 * progress bar. The section builder and the symbol label both get their text from makeText, so
 * font, colour and line limit are applied in one place. The progress bar works out its fraction at
 * paint time, so its setters only store numbers and ask for a repaint.
 */
#include "BrowsingWidgets.h"

#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QPainter>

namespace ui {

void addDivider(QBoxLayout *layout, QWidget *parent)
{
    auto *line = new ui::RoundedSurface(ui::NamedColor::VDivider, 0, parent);
    line->setFixedHeight(1);
    layout->addWidget(line);
}

ui::ClampedText *makeText(const QString &text, const QFont &font, ui::NamedColor color, int lines, QWidget *parent)
{
    auto *label = new ui::ClampedText(text, parent);
    label->setFont(font);
    label->setColor(color);
    label->setMaximumLines(lines);
    return label;
}

HeadedSection makeHeadedSection(
    const QString &title, const QFont &font, ui::NamedColor color, int spacing, QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // This overload passes no line limit, so a long heading wraps instead of being cut.
    auto *heading = makeText(title, font, color, section);
    heading->setRole(ui::ClampedText::Role::Heading);
    layout->addWidget(heading);
    return {section, layout, heading};
}

SymbolLabel::SymbolLabel(
    const QString &symbol, const QString &text, const QFont &font, ui::NamedColor color, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_color(color)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The symbol follows the font: a line height of 20 gives a symbol size of 18.
    const int points = QFontMetrics(font).height() - 2;
    auto *icon = new ui::SymbolView(symbol, points, color, this);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    m_text = makeText(text, font, color, 1, this);
    // Replaces the height-for-width policy ClampedText sets for itself; with one line at most, the
    // height does not depend on the width.
    m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString SymbolLabel::text() const
{
    return m_text->text();
}

LinearProgressBar::LinearProgressBar(qint64 value, qint64 total, ui::NamedColor tint, QWidget *parent)
    : QWidget(parent), m_value(value), m_total(total), m_tint(tint)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearProgressBar::setValue(qint64 value)
{
    if (value == m_value)
        return;
    m_value = value;
    update();
}

void LinearProgressBar::setProgress(qint64 value, qint64 total)
{
    if (value == m_value && total == m_total)
        return;
    m_value = value;
    m_total = total;
    update();
}

// A zero or negative total counts as no progress, which also avoids dividing by zero. Otherwise
// the ratio is held in range: 3 of 12 gives 0.25, 15 of 10 gives 1.
double LinearProgressBar::fraction() const
{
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
    painter.fillPath(ui::RoundedSurface::outline(track, radius), ui::VarnelTheme::color(ui::NamedColor::VDivider));
    const qreal filled = track.width() * fraction();
    if (filled > 0) {
        // The fill is never narrower than the bar is high, so its rounded ends keep their shape:
        // 1% of a 120 by 6 bar is 1.2 wide but is drawn 6 wide.
        painter.fillPath(
            ui::RoundedSurface::outline(QRectF(0, 0, std::max(filled, track.height()), track.height()), radius),
            ui::VarnelTheme::color(m_tint));
    }
}

} // namespace ui
