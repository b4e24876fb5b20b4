/*
 * Paints a single centred symbol in a fixed square and, after keyboard focus, a ring around it.
 * setSymbol() swaps symbol and colour and requests a repaint; paintEvent() fetches the image from
 * those members each time, and focusInEvent() records whether the keyboard brought the focus.
 */
#include "StudySymbolButton.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QFocusEvent>
#include <QPainter>

namespace study {

namespace {
// Used both as the requested symbol size and as the side of the square it is drawn in, so the two
// stay in step.
constexpr int toolbarSymbolPoints = 20;
}

StudySymbolButton::StudySymbolButton(const QString &symbol, ui::NamedColor color, QWidget *parent)
    : ui::ReturnClickButton(parent), m_symbol(symbol), m_color(color)
{
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

// Returns early only when both values match, so a change of colour alone still repaints.
void StudySymbolButton::setSymbol(const QString &symbol, ui::NamedColor color)
{
    if (symbol == m_symbol && color == m_color)
        return;
    m_symbol = symbol;
    m_color = color;
    update();
}

void StudySymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    // Passing the device pixel ratio lets the image suit the screen's density, while the target
    // below stays in logical pixels.
    const QImage image
        = ui::symbolImage(m_symbol, toolbarSymbolPoints, ui::VarnelTheme::color(m_color), devicePixelRatioF());
    // In the 40-pixel frame the offset is (40 - 20) / 2 = 10 on each side.
    painter.drawImage(QRectF((width() - toolbarSymbolPoints) / 2.0, (height() - toolbarSymbolPoints) / 2.0,
                          toolbarSymbolPoints, toolbarSymbolPoints),
        image);
    // The pressed fade is for the symbol only; the ring is drawn at full opacity.
    painter.setOpacity(1.0);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.drawPath(ui::RoundedSurface::outline(QRectF(rect()).adjusted(1, 1, -1, -1), 10));
    }
}

void StudySymbolButton::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Tab, Backtab and shortcut keys count as keyboard focus; a mouse click clears the flag.
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

} // namespace study
