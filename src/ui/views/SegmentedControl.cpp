/*
 * Draws the segments itself and leaves the choice to a QButtonGroup, exclusive by default, so
 * checking one segment unchecks the last. addSegment puts each button in the group and the row
 * together, which keeps the group's order that of the row; the arrow keys rely on this to find a
 * neighbour. The size hints and the painting reserve the same room for a symbol, so a change to
 * one must reach the other.
 */
#include "SegmentedControl.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace ui {

namespace {

constexpr int kSymbolSize = 14;
constexpr int kSymbolGap = 6;

} // namespace

SegmentButton::SegmentButton(const QString &title, const QString &symbol, const QFont &font, QWidget *parent)
    : ReturnClickButton(parent), m_symbol(symbol)
{
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Room for the whole title plus 12 on each side: a title 60 wide with a symbol asks for 14 + 6 +
// 60 + 24 = 104. A font 17 high gives 31, raised to the least height of 32.
QSize SegmentButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int symbol = m_symbol.isEmpty() ? 0 : kSymbolSize + kSymbolGap;
    return {symbol + metrics.horizontalAdvance(text()) + 24, std::max(32, metrics.height() + 14)};
}

void SegmentButton::setMayShorten(bool mayShorten)
{
    m_mayShorten = mayShorten;
    updateGeometry();
}

QSize SegmentButton::minimumSizeHint() const
{
    if (!m_mayShorten)
        return sizeHint();
    // A narrow row cuts the titles short rather than the segments.
    const QFontMetrics metrics(font());
    const int symbol = m_symbol.isEmpty() ? 0 : kSymbolSize + kSymbolGap;
    // A title 60 wide with characters averaging 8 may shrink to 40; one already narrower than five
    // average characters keeps its own width.
    const int title = std::min(metrics.horizontalAdvance(text()), metrics.averageCharWidth() * 5);
    return {symbol + title + 24, sizeHint().height()};
}

void SegmentButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked())
        painter.fillPath(RoundedSurface::outline(area, 9), VarnelTheme::color(NamedColor::VAccentSoft));
    // Set after the fill, so a disabled segment fades its symbol and title but keeps its chosen
    // background at full strength.
    painter.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QColor ink = VarnelTheme::color(isChecked() ? NamedColor::VAccentText : NamedColor::VInk);
    const QFontMetrics metrics(font());
    const int symbol = m_symbol.isEmpty() ? 0 : kSymbolSize + kSymbolGap;
    // Painting keeps only 6 free on each side, half of what sizeHint asks, so a title at its
    // hinted width is not cut.
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, std::max(0, width() - 12 - symbol));
    const int content = symbol + metrics.horizontalAdvance(shown);
    const qreal x = std::max(6.0, (width() - content) / 2.0);
    if (symbol > 0)
        painter.drawImage(
            QPointF(x, (height() - kSymbolSize) / 2.0), symbolImage(m_symbol, kSymbolSize, ink, devicePixelRatioF()));
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(QRectF(x + symbol, 0, width() - x - symbol, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    painter.setOpacity(1.0);
    if (hasFocus() && m_keyboardFocus) {
        QPen pen(VarnelTheme::color(NamedColor::VAccentText));
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.drawPath(RoundedSurface::outline(area.adjusted(1, 1, -1, -1), 8));
    }
}

void SegmentButton::focusInEvent(QFocusEvent *event)
{
    // The ring shows where the keyboard is, not where the mouse clicked.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    ReturnClickButton::focusInEvent(event);
}

void SegmentButton::keyPressEvent(QKeyEvent *event)
{
    // Left and Right walk the segments like a segmented control.
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    if (step == 0 || !group()) {
        ReturnClickButton::keyPressEvent(event);
        return;
    }
    const QList<QAbstractButton *> buttons = group()->buttons();
    const qsizetype next = buttons.indexOf(this) + step;
    // The neighbour gets the Tab reason so that its focus ring shows, then click() checks it and
    // makes the group send idClicked. Past either end, or at a disabled neighbour, the key does
    // nothing.
    if (next >= 0 && next < buttons.size() && buttons[next]->isEnabled()) {
        buttons[next]->setFocus(Qt::TabFocusReason);
        buttons[next]->click();
    }
}

SegmentedControl::SegmentedControl(NamedColor track, int radius, QWidget *parent)
    : RoundedSurface(track, radius, parent), m_group(new QButtonGroup(this))
{
    setBorder(NamedColor::VControlBorder);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
}

SegmentButton *SegmentedControl::addSegment(const QString &title, const QString &symbol, const QFont &font, int id)
{
    auto *segment = new SegmentButton(title, symbol, font, this);
    m_group->addButton(segment, id);
    // The cast relies on the QHBoxLayout set in the constructor. Equal factors of 1 share spare
    // width evenly.
    static_cast<QHBoxLayout *>(layout())->addWidget(segment, 1);
    return segment;
}

} // namespace ui
