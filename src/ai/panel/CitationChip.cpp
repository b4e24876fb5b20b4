/*
 * Draws a citation as a capsule button and offers its details in a context menu. The constructor
 * fixes the label and the accessible texts from the citation, which does not change afterwards.
 * sizeHint() and paintEvent() share the padding constants, so the painted capsule fits the space
 * that the layout grants. focusInEvent() records how focus arrived, and paintEvent() uses that to
 * decide on the focus ring.
 */
#include "ai/panel/CitationChip.h"

#include "ai/panel/MessageTexts.h"
#include "ui/VarnelTheme.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace ai::panel {

namespace {

constexpr int kChipMinimumHeight = 44;
constexpr int kChipHorizontalPadding = 10;
constexpr int kChipVerticalPadding = 6;

} // namespace

CitationChip::CitationChip(grounding::Citation citation, QWidget *parent)
    : ui::ReturnClickButton(parent), m_citation(std::move(citation))
{
    const QString label = m_citation.locationLabel();
    setObjectName(QStringLiteral("ai-citation-") + m_citation.marker);
    setText(label);
    setFont(ui::VarnelTheme::font(13, QFont::DemiBold));
    setAccessibleName(texts::openSource(label));
    setAccessibleDescription(
        m_citation.strength == grounding::CitationStrength::Weak ? texts::weakCitationHint() : QString());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Keeps a layout from stretching or squeezing the chip, so it has the size from sizeHint().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QStringList CitationChip::menuTexts() const
{
    QStringList items;
    if (m_citation.snippet)
        items.append(*m_citation.snippet);
    if (m_citation.strength == grounding::CitationStrength::Weak)
        items.append(texts::weakCitationExplanation());
    return items;
}

QSize CitationChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // A label 30 wide in a font 16 high gives 30 + 20 = 50 by max(44, 16 + 12) = 44.
    return {metrics.horizontalAdvance(text()) + 2 * kChipHorizontalPadding,
        std::max(kChipMinimumHeight, metrics.height() + 2 * kChipVerticalPadding)};
}

void CitationChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isDown() ? 0.6 : 1.0);
    // The capsule is as tall as its text with padding, centred in the taller hit area.
    const QFontMetrics metrics(font());
    const qreal capsuleHeight = metrics.height() + 2 * kChipVerticalPadding;
    // With a height of 44 and a font height of 16 the capsule is 28 high and starts at 8. The
    // half-unit inset at each side leaves room for the focus ring.
    const QRectF capsule(0.5, (height() - capsuleHeight) / 2.0, width() - 1.0, capsuleHeight);
    QPainterPath path;
    path.addRoundedRect(capsule, capsuleHeight / 2.0, capsuleHeight / 2.0);
    painter.fillPath(path, ui::VarnelTheme::color(ui::NamedColor::VAccentSoft));
    if (m_citation.strength == grounding::CitationStrength::Weak) {
        QPen dashed(ui::VarnelTheme::color(ui::NamedColor::VWarningText), 1.0);
        // Dash lengths are in pen widths: 3 points on, 2 off.
        dashed.setDashPattern({3.0, 2.0});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        // A line is drawn centred on its path, so moving in by half the pen's width keeps the
        // dashes within the fill.
        const QRectF inside = capsule.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(inside, inside.height() / 2.0, inside.height() / 2.0);
    }
    painter.setPen(ui::VarnelTheme::color(ui::NamedColor::VAccentText));
    painter.setFont(font());
    painter.drawText(capsule, Qt::AlignCenter, text());
    // The pressed state dims the capsule and its text, but the focus ring is drawn at full
    // strength.
    painter.setOpacity(1.0);
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2.0));
        painter.setBrush(Qt::NoBrush);
        const QRectF ring = capsule.adjusted(-0.5, -0.5, 0.5, 0.5);
        painter.drawRoundedRect(ring, ring.height() / 2.0, ring.height() / 2.0);
    }
}

void CitationChip::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted even when there is nothing to show, so the event does not go on to a parent's menu.
    event->accept();
    const QStringList items = menuTexts();
    if (items.isEmpty())
        return;
    // Text items: they inform and do nothing when chosen. Shown without a nested event loop.
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ai-citation-menu"));
    // Each request creates a new menu, which would otherwise stay as the chip's child after
    // closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const QString &item : items) {
        // A passage's "&" is text, not a mnemonic.
        menu->addAction(QString(item).replace(u'&', QStringLiteral("&&")));
    }
    menu->popup(event->globalPos());
}

void CitationChip::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    // Focus gained in another way, such as by a click, clears the flag, so the ring appears only
    // for keyboard users.
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    ui::ReturnClickButton::focusInEvent(event);
}

} // namespace ai::panel
