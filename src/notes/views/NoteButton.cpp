/*
 * Sizes and paints a small button made of an optional leading mark and a text label. Setters that
 * affect the size call updateGeometry so that layouts ask sizeHint again. sizeHint and paintEvent
 * measure with the same font, symbol size and gap, so a change to one has to be made in the other.
 * A swatch takes the place of a symbol when both are set.
 */
#include "notes/views/NoteButton.h"

#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"

#include <QPainter>
#include <QPainterPath>

namespace notes {

namespace {

constexpr int symbolPoints = 15;
constexpr int horizontalPadding = 12;

} // namespace

NoteButton::NoteButton(const QString &text, Role role, QWidget *parent)
    : ui::ReturnClickButton(parent), m_role(role), m_font(ui::VarnelTheme::font(15, QFont::DemiBold))
{
    setText(text);
    // Taken once from the first text: a caller that changes the text later has to set the
    // accessible name too.
    setAccessibleName(text);
    setCheckable(role == Role::Segment);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void NoteButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void NoteButton::setLabelFont(const QFont &font)
{
    m_font = font;
    updateGeometry();
    update();
}

void NoteButton::setMinimumHeightPoints(int points)
{
    m_minimumHeight = points;
    updateGeometry();
}

void NoteButton::setSwatch(std::optional<QColor> swatch)
{
    m_swatch = swatch;
    updateGeometry();
    update();
}

void NoteButton::setFill(std::optional<ui::NamedColor> fill)
{
    m_fill = fill;
    update();
}

QSize NoteButton::sizeHint() const
{
    const QFontMetrics metrics(m_font);
    int width = metrics.horizontalAdvance(text()) + 2 * horizontalPadding;
    const bool hasSymbol = !m_symbol.isEmpty() && !ui::symbolResourcePath(m_symbol).isEmpty();
    // The mark takes 15 plus a gap of 6, counted once even with both kinds set. A swatch without
    // text is thus 24 + 21 = 45 wide.
    if (hasSymbol || m_swatch)
        width += symbolPoints + 6;
    return {width, std::max(m_minimumHeight, metrics.height() + 12)};
}

ui::NamedColor NoteButton::textColor() const
{
    switch (m_role) {
    case Role::Plain:
        return ui::NamedColor::VAccentText;
    case Role::Destructive:
        return ui::NamedColor::VCoral;
    case Role::Segment:
        return ui::NamedColor::VInk;
    }
    return ui::NamedColor::VInk;
}

void NoteButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for the outer half of the focus ring, which is drawn 2 wide.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = m_fill ? 14.0 : std::min(10.0, box.height() / 2);
    // While pressed, the soft accent stands in for the fill; a checked button with a fill gets the
    // accent on top of it.
    if (m_fill && !isDown()) {
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        painter.fillPath(path, ui::VarnelTheme::color(*m_fill));
    }
    if (isChecked() || isDown()) {
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        painter.fillPath(path, ui::VarnelTheme::color(ui::NamedColor::VAccentSoft));
    }
    if (hasFocus()) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VAccent), 2));
        painter.drawRoundedRect(box, radius, radius);
    }
    QColor color = ui::VarnelTheme::color(textColor());
    // Symbol and text share this colour, so both fade when disabled; a swatch keeps its full
    // colour.
    if (!isEnabled())
        color.setAlphaF(0.45f);
    const QFontMetrics metrics(m_font);
    const QImage symbol
        = m_symbol.isEmpty() ? QImage() : ui::symbolImage(m_symbol, symbolPoints, color, devicePixelRatioF());
    const int symbolWidth = (!symbol.isNull() || m_swatch) ? symbolPoints + 6 : 0;
    const int contentWidth = symbolWidth + metrics.horizontalAdvance(text());
    // Centres mark and text as one block: at width 100 with a symbol and a text of 40, the content
    // is 61, the symbol starts at 19.5 and the text at 40.5.
    qreal x = (width() - contentWidth) / 2.0;
    const qreal centerY = height() / 2.0;
    if (m_swatch) {
        painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VControlBorder), 1));
        painter.setBrush(*m_swatch);
        painter.drawEllipse(QRectF(x, centerY - symbolPoints / 2.0, symbolPoints, symbolPoints));
    } else if (!symbol.isNull()) {
        painter.drawImage(QRectF(x, centerY - symbolPoints / 2.0, symbolPoints, symbolPoints), symbol);
    }
    x += symbolWidth;
    painter.setFont(m_font);
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace notes
