/*
 * Sets a text view to the right of a narrow bar and answers size questions from the text's own,
 * allowing for the 10-point inset. resizeEvent places the text by hand and gives it the height
 * measured for its width; paintEvent then reads that height for the bar.
 */
#include "rendering/views/QuoteRow.h"

#include "rendering/views/InlineText.h"
#include "ui/VarnelTheme.h"

#include <QPainter>

namespace rendering {

namespace {
constexpr int kQuoteInset = 10;
constexpr int kQuoteBar = 3;
} // namespace

QuoteRow::QuoteRow(InlineText *text, QWidget *parent) : QWidget(parent), m_text(text)
{
    setObjectName(QStringLiteral("answer-quote"));
    m_text->setParent(this);
}

QSize QuoteRow::sizeHint() const
{
    const QSize text = m_text->sizeHint();
    return QSize(kQuoteInset + text.width(), text.height());
}

QSize QuoteRow::minimumSizeHint() const
{
    return QSize(kQuoteInset + 40, m_text->minimumSizeHint().height());
}

int QuoteRow::heightForWidth(int width) const
{
    // A row 100 wide measures its text at 90. The floor of 1 covers rows narrower than the inset,
    // and resizeEvent has to use the same sum.
    return m_text->heightForWidth(std::max(1, width - kQuoteInset));
}

void QuoteRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int textWidth = std::max(1, width() - kQuoteInset);
    m_text->setGeometry(kQuoteInset, 0, textWidth, m_text->heightForWidth(textWidth));
}

void QuoteRow::paintEvent(QPaintEvent *)
{
    // Uses the text's height, not the row's, so the bar ends with the text when a layout makes the
    // row taller.
    QPainter(this).fillRect(QRect(0, 0, kQuoteBar, m_text->height()), ui::VarnelTheme::color(ui::NamedColor::VDivider));
}

} // namespace rendering
