/*
 * Paints an icon and a text line itself, side by side, instead of leaving them to the widget
 * style. The m_copied flag picks the icon, while setCopied() also replaces the text, and both
 * measuring and painting read the result. They share the same padding and gap, so a change to the
 * layout in paintEvent() needs the same change in sizeHint().
 */
#include "rendering/views/CopyButton.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QPainter>

namespace rendering {

namespace {

constexpr int kCopyIconGap = 4;
constexpr int kCopyPadding = 4;

QString copiedLabel()
{
    return CopyButton::tr("Copied");
}

} // namespace

CopyButton::CopyButton(const QString &label, int points, QWidget *parent)
    : ui::ReturnClickButton(parent), m_points(points)
{
    setText(label);
    setFont(ui::VarnelTheme::font(points, QFont::DemiBold, ui::FontDesign::Rounded));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CopyButton::setCopied()
{
    // Later calls stop here; nothing in this class sets the flag back.
    if (m_copied)
        return;
    m_copied = true;
    setText(copiedLabel());
    updateGeometry();
    update();
}

QString CopyButton::symbol() const
{
    return m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

QSize CopyButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Wide enough for either label, so the row does not jump when it turns to "Copied".
    const int label = std::max(metrics.horizontalAdvance(text()), metrics.horizontalAdvance(copiedLabel()));
    // With 13 points and a label 40 wide the width is 8 + 13 + 4 + 40 = 65.
    return QSize(
        kCopyPadding * 2 + m_points + kCopyIconGap + label, std::max(metrics.height(), m_points) + 2 * kCopyPadding);
}

void CopyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = ui::VarnelTheme::color(ui::NamedColor::VAccentText);
    if (hasFocus()) {
        // Half of the 1.5 pen lies outside the path, so the inset of 1 keeps the ring within the
        // widget.
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 1.5));
        painter.drawPath(ui::RoundedSurface::outline(QRectF(rect()).adjusted(1, 1, -1, -1), 6));
    }
    const QImage icon = ui::symbolImage(symbol(), m_points, color, devicePixelRatioF());
    const int iconTop = (height() - m_points) / 2;
    painter.drawImage(QRect(kCopyPadding, iconTop, m_points, m_points), icon);
    // Pressing darkens the label only, as the icon is already drawn.
    painter.setPen(isDown() ? color.darker(130) : color);
    painter.setFont(font());
    painter.drawText(
        QRect(kCopyPadding + m_points + kCopyIconGap, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace rendering
