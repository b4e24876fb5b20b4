/*
 * Paints a two-state button by hand and keeps its text, width and accessible texts in step with
 * one flag, m_complete. setComplete() changes the flag, then asks for a new layout and a repaint,
 * in which paintEvent() picks colours and symbol from it. A click leaves the flag alone, so the
 * look changes only when the owner calls setComplete() again.
 */
#include "CompletionButton.h"

#include "StudyViewerTexts.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QFocusEvent>
#include <QPainter>

namespace study {

namespace {

constexpr int kCompletionSymbolPoints = 17;
constexpr int kCompletionGap = 8;

} // namespace

CompletionButton::CompletionButton(QWidget *parent) : ui::ReturnClickButton(parent)
{
    setObjectName(QStringLiteral("component-mark-complete"));
    setFont(ui::VarnelTheme::font(15, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_complete = true; // so the first call sets every text
    setComplete(false);
}

void CompletionButton::setComplete(bool complete)
{
    if (complete == m_complete)
        return;
    m_complete = complete;
    setText(complete ? texts::completed() : texts::markComplete());
    setAccessibleName(text());
    setAccessibleDescription(complete ? texts::completed() : texts::notCompleted());
    // The two texts differ in width, so the layout has to ask sizeHint() again.
    updateGeometry();
    update();
}

QSize CompletionButton::sizeHint() const
{
    // Symbol, gap and text plus 32 for the sides: a text 100 wide gives 17 + 8 + 100 + 32 = 157.
    return {kCompletionSymbolPoints + kCompletionGap + fontMetrics().horizontalAdvance(text()) + 32, 44};
}

QSize CompletionButton::minimumSizeHint() const
{
    return sizeHint();
}

void CompletionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ui::NamedColor fill = m_complete ? ui::NamedColor::VSuccessSoft : ui::NamedColor::VAccentSoft;
    const ui::NamedColor ink = m_complete ? ui::NamedColor::VSuccess : ui::NamedColor::VAccentText;
    const QRectF box(rect());
    painter.fillPath(ui::RoundedSurface::outline(box, 14), ui::VarnelTheme::color(fill));

    // Set after the plate is filled, so pressing fades the symbol and the text but not the plate.
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    const QColor color = ui::VarnelTheme::color(ink);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Centres symbol, gap and text as one block: in a width of 300 with a text of 100, x is (300 -
    // 125) / 2 = 87.5 and the text begins at 112.5.
    const qreal x = (width() - (kCompletionSymbolPoints + kCompletionGap + textWidth)) / 2.0;
    const QImage image
        = ui::symbolImage(m_complete ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
            kCompletionSymbolPoints, color, devicePixelRatioF());
    if (!image.isNull())
        painter.drawImage(QPointF(x, (height() - kCompletionSymbolPoints) / 2.0), image);
    painter.setPen(color);
    painter.setFont(font());
    painter.drawText(QRectF(x + kCompletionSymbolPoints + kCompletionGap, 0, textWidth + 1, height()),
        Qt::AlignVCenter | Qt::AlignLeft, text());
    painter.setOpacity(1.0);
    if (hasFocus() && m_keyboardFocus) {
        // The pen is 2 wide and centred on its path, so the outline runs 1 inside the box; on the
        // edge itself, half the ring would be cut off.
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(ui::RoundedSurface::outline(box.adjusted(1, 1, -1, -1), 14));
    }
}

// Lets the ring show after Tab, Backtab or a shortcut but not after a mouse click. Every new focus
// overwrites the flag and paintEvent() also asks hasFocus(), so nothing needs resetting when focus
// leaves.
void CompletionButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

} // namespace study
