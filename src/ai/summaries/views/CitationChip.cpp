/*
 * Draws a source marker as a rounded button and reports a click with the marker itself, not the
 * title shown. The constructor derives the title once from the marker; the size hint and the
 * painting both work from that text and the widget's font. The focus handlers record how focus
 * arrived, and paintEvent picks the border from it.
 */
#include "CitationChip.h"

#include "citations/ReadableCitations.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QPainter>

namespace ai::summaries::views {

namespace {

constexpr int chipHeight = 32;
constexpr int horizontalPadding = 12;

} // namespace

CitationChip::CitationChip(const QString &marker, QWidget *parent) : ui::ReturnClickButton(parent), m_marker(marker)
{
    setText(title(marker));
    setAccessibleName(text());
    setFont(ui::VarnelTheme::font(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A fixed policy makes the layout keep to sizeHint, so the title is neither squeezed nor
    // stretched.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT opened(m_marker); });
}

QString CitationChip::title(const QString &marker)
{
    return citations::readableCitations(QLatin1Char('[') + marker + QLatin1Char(']'));
}

QSize CitationChip::sizeHint() const
{
    // Padding counts on both sides: a title 40 wide gives a chip 64 by 32.
    return {QFontMetrics(font()).horizontalAdvance(text()) + 2 * horizontalPadding, chipHeight};
}

void CitationChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit inward puts the one-wide border on pixel centres, so its straight edges stay
    // sharp under antialiasing.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath outline = ui::RoundedSurface::outline(frame, 8);
    painter.fillPath(outline, ui::VarnelTheme::color(ui::NamedColor::VAccentSoft));
    painter.setPen(
        QPen(ui::VarnelTheme::color(m_keyboardFocus ? ui::NamedColor::VAccentText : ui::NamedColor::VControlBorder),
            m_keyboardFocus ? 2 : 1));
    painter.drawPath(outline);
    // Set after the plate and border are drawn, so pressing dims the title alone.
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    painter.setPen(ui::VarnelTheme::color(ui::NamedColor::VAccentText));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void CitationChip::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Focus from a mouse click or from the window becoming active again counts as not from the
    // keyboard and shows no ring.
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    ui::ReturnClickButton::focusInEvent(event);
    update();
}

void CitationChip::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    ui::ReturnClickButton::focusOutEvent(event);
    update();
}

} // namespace ai::summaries::views
