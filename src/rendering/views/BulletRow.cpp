/*
 * Places a marker label and a text view by hand, without a layout. textLeft() is the shared source
 * of the text's left edge, so the size hints, heightForWidth() and placeChildren() agree on it.
 * Resizing places the children again, and a palette change takes the marker's colour from the
 * theme again.
 */
#include "rendering/views/BulletRow.h"

#include "rendering/views/InlineText.h"
#include "ui/VarnelTheme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>

#include <cmath>

namespace rendering {

namespace {
constexpr int kBulletSpacing = 8;
}

// The indent is held to 0 to 3, so level 5 is inset by 48 like level 3. The text view is used at
// once and must not be null.
BulletRow::BulletRow(const QString &marker, int indent, InlineText *text, QWidget *parent)
    : QWidget(parent), m_marker(new QLabel(marker, this)), m_text(text), m_indent(std::clamp(indent, 0, 3))
{
    setObjectName(QStringLiteral("answer-bullet"));
    m_marker->setTextFormat(Qt::PlainText);
    m_marker->setObjectName(QStringLiteral("answer-bullet-marker"));
    m_marker->setFont(ui::VarnelTheme::font(17, QFont::DemiBold, ui::FontDesign::Rounded));
    m_text->setParent(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    applyColors();
}

int BulletRow::textLeft() const
{
    return leadingInset() + m_marker->sizeHint().width() + kBulletSpacing;
}

QSize BulletRow::sizeHint() const
{
    const QSize text = m_text->sizeHint();
    return QSize(textLeft() + text.width(), std::max(text.height(), m_marker->sizeHint().height()));
}

QSize BulletRow::minimumSizeHint() const
{
    return QSize(textLeft() + 40, m_marker->sizeHint().height());
}

// At indent 1 with a marker 12 wide, the text starts at 16 + 12 + 8 = 36, so a row of 300 leaves
// it 264. The floor of 1 covers rows narrower than that start.
int BulletRow::heightForWidth(int width) const
{
    return std::max(m_text->heightForWidth(std::max(1, width - textLeft())), m_marker->sizeHint().height());
}

void BulletRow::placeChildren()
{
    const int left = textLeft();
    const int textWidth = std::max(1, width() - left);
    const int textHeight = m_text->heightForWidth(textWidth);
    // The marker's baseline on the text's first baseline.
    const qreal baseline = m_text->firstBaselineAt(textWidth);
    const QFontMetricsF metrics(m_marker->font());
    const int markerTop = int(std::round(baseline - metrics.ascent()));
    // A marker with more ascent than the first line would start above the row. With a baseline of
    // 12 and an ascent of 16 its top is -4, so both children move down by 4 and the baselines
    // still meet.
    const int shift = std::max(0, -markerTop);
    m_marker->setGeometry(
        leadingInset(), markerTop + shift, m_marker->sizeHint().width(), m_marker->sizeHint().height());
    m_text->setGeometry(left, shift, textWidth, textHeight);
}

void BulletRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void BulletRow::applyColors()
{
    QPalette palette = m_marker->palette();
    palette.setColor(QPalette::WindowText, ui::VarnelTheme::color(ui::NamedColor::VAccentText));
    m_marker->setPalette(palette);
}

void BulletRow::changeEvent(QEvent *event)
{
    // applyColors() sets the label's palette, not the row's, so it does not trigger this branch
    // again.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
    QWidget::changeEvent(event);
}

} // namespace rendering
