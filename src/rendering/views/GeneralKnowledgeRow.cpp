/*
 * Places a text view 23 points from the left edge, beside a globe symbol, and derives the row's
 * size from the text's. Both children are positioned by hand in resizeEvent, without a QLayout, so
 * heightForWidth and resizeEvent have to take off the same offset, or the text would get a height
 * measured for another width.
 */
#include "rendering/views/GeneralKnowledgeRow.h"

#include "rendering/views/InlineText.h"
#include "ui/views/SymbolView.h"

namespace rendering {

namespace {
constexpr int kGlobePoints = 17;
constexpr int kGlobeSpacing = 6;
constexpr int kGlobeTextLeft = kGlobePoints + kGlobeSpacing;
} // namespace

GeneralKnowledgeRow::GeneralKnowledgeRow(InlineText *text, QWidget *parent)
    : QWidget(parent),
      m_globe(new ui::SymbolView(QStringLiteral("globe"), kGlobePoints, ui::NamedColor::VInkTertiary, this)),
      m_text(text)
{
    setObjectName(QStringLiteral("answer-general-knowledge"));
    m_text->setParent(this);
    setAccessibleName(tr("General knowledge: ") + text->readableText());
}

QSize GeneralKnowledgeRow::sizeHint() const
{
    const QSize text = m_text->sizeHint();
    return QSize(kGlobeTextLeft + text.width(), std::max(text.height(), kGlobePoints));
}

QSize GeneralKnowledgeRow::minimumSizeHint() const
{
    return QSize(kGlobeTextLeft + 40, kGlobePoints);
}

int GeneralKnowledgeRow::heightForWidth(int width) const
{
    // A row 200 wide measures its text at 177. The floor of 1 keeps a row narrower than the offset
    // from asking for a zero or negative width.
    return std::max(m_text->heightForWidth(std::max(1, width - kGlobeTextLeft)), kGlobePoints);
}

void GeneralKnowledgeRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int textWidth = std::max(1, width() - kGlobeTextLeft);
    m_globe->setGeometry(0, 2, kGlobePoints, kGlobePoints);
    m_text->setGeometry(kGlobeTextLeft, 0, textWidth, m_text->heightForWidth(textWidth));
}

} // namespace rendering
