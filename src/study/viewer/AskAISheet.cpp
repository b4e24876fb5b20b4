/*
 * Keeps a sheet at the bottom of its parent and turns mouse gestures on its top strip into a new
 * height or a dismissal. A press records the start, moves shift the sheet down through a drag
 * offset, and the release decides the outcome and clears both. The sheet does not hide itself: it
 * emits dismissed and leaves that to the receiver.
 */
#include "AskAISheet.h"

#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace study {

namespace {

constexpr int kSheetGrabberHeight = 20;
constexpr int kSheetLargeTopGap = 40;
constexpr int kSheetRadius = 12;

} // namespace

AskAISheet::AskAISheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("component-ask-ai-sheet"));
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QVBoxLayout(this);
    // The top margin keeps the panel off the grabber, so presses there reach the sheet.
    layout->setContentsMargins(0, kSheetGrabberHeight, 0, 0);
    layout->setSpacing(0);
}

void AskAISheet::setPanel(QWidget *panel)
{
    if (panel == m_panel)
        return;
    // An earlier panel still held here is deleted, so one that lives on elsewhere must be let go
    // with releasePanel first.
    if (m_panel)
        m_panel->deleteLater();
    m_panel = panel;
    if (panel) {
        panel->setParent(this);
        layout()->addWidget(panel);
        panel->show();
    }
}

void AskAISheet::setSheetHeight(AskAISheetHeight sheetHeight)
{
    if (sheetHeight == m_sheetHeight)
        return;
    m_sheetHeight = sheetHeight;
    place();
}

int AskAISheet::heightFor(AskAISheetHeight sheetHeight, int viewerHeight)
{
    // A viewer 800 high gives 760 for large and 400 for medium; below 40 large becomes 0, not
    // negative.
    if (sheetHeight == AskAISheetHeight::Large)
        return std::max(0, viewerHeight - kSheetLargeTopGap);
    return viewerHeight / 2;
}

void AskAISheet::place()
{
    if (!parentWidget())
        return;
    const QRect area = parentWidget()->rect();
    const int height = heightFor(m_sheetHeight, area.height());
    // QRect::bottom() is one less than the real edge, hence the + 1. At 800 high and medium the
    // top is 799 + 1 - 400 = 400; a drag of 50 moves it to 450 with the height unchanged, so the
    // lower part is clipped by the parent.
    setGeometry(area.left(), area.bottom() + 1 - height + m_dragOffset, area.width(), height);
    raise();
}

void AskAISheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Extends the shape below the widget, so the rounded bottom corners are cut off and the sheet
    // meets the edge squarely.
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, kSheetRadius);
    painter.fillPath(ui::RoundedSurface::outline(box, kSheetRadius), ui::VarnelTheme::color(ui::NamedColor::VSurface));
    painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VControlBorder), 1));
    painter.drawPath(ui::RoundedSurface::outline(box.adjusted(0.5, 0.5, -0.5, 0), kSheetRadius));
    const QRectF grabber((width() - 36) / 2.0, 7, 36, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ui::VarnelTheme::color(ui::NamedColor::VInkTertiary));
    painter.drawRoundedRect(grabber, 2.5, 2.5);
}

void AskAISheet::mousePressEvent(QMouseEvent *event)
{
    if (event->position().y() <= kSheetGrabberHeight + 4)
        m_dragStart = qRound(event->globalPosition().y());
    QWidget::mousePressEvent(event);
}

void AskAISheet::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragStart) {
        // Global positions are used because the sheet moves under the pointer, which would shift
        // local ones. An upward drag is held at 0.
        m_dragOffset = std::max(0, qRound(event->globalPosition().y()) - *m_dragStart);
        place();
    }
    QWidget::mouseMoveEvent(event);
}

void AskAISheet::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragStart) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const int moved = qRound(event->globalPosition().y()) - *m_dragStart;
    m_dragStart.reset();
    // Cleared before any place() below, so the sheet returns to its anchor and is not still
    // shifted when shown again.
    m_dragOffset = 0;
    // A sheet 400 high is dismissed from 134 points down; an upward drag is negative and cannot
    // dismiss.
    if (moved > height() / 3) {
        place();
        Q_EMIT dismissed();
        return;
    }
    // Less than 4 points either way counts as a click; a longer drag that does not dismiss springs
    // back.
    if (std::abs(moved) < 4) {
        const AskAISheetHeight other
            = m_sheetHeight == AskAISheetHeight::Medium ? AskAISheetHeight::Large : AskAISheetHeight::Medium;
        setSheetHeight(other);
        Q_EMIT sheetHeightChosen(other);
        return;
    }
    place();
}

void AskAISheet::keyPressEvent(QKeyEvent *event)
{
    // Arrives here when the sheet has the focus or a focused child leaves the key unhandled.
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT dismissed();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace study
