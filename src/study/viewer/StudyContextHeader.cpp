/*
 * Lays out a symbol, a title that gives way and a position text in one row, and paints the
 * background and bottom hairline behind them. All content arrives through setContent, which also
 * composes the accessible name from the same strings, so what is seen and what is read out stay in
 * step. Before the first call the strip has a default symbol and empty texts.
 */
#include "StudyContextHeader.h"

#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SymbolView.h"

#include <QHBoxLayout>
#include <QPainter>

namespace study {

StudyContextHeader::StudyContextHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("component-context-header"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 9); // the hairline takes the last point
    row->setSpacing(8);
    m_symbol = new ui::SymbolView(QStringLiteral("doc.fill"), 16, ui::NamedColor::VAccentText, this);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_title = new ui::ClampedText({}, this);
    m_title->setObjectName(QStringLiteral("component-context-title"));
    m_title->setFont(ui::VarnelTheme::font(14, QFont::Medium));
    m_title->setColor(ui::NamedColor::VInkSecondary);
    m_title->setMaximumLines(1);
    // Ignored drops the title's own width from the layout, so a long title can't force the strip
    // wider; it gets what the symbol and position leave over.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    m_position = new ui::ClampedText({}, this);
    m_position->setObjectName(QStringLiteral("component-context-position"));
    // The bundled system font draws every digit at one width, so "9 of 12" does not jitter.
    m_position->setFont(ui::VarnelTheme::font(13, QFont::DemiBold));
    m_position->setColor(ui::NamedColor::VInkTertiary);
    m_position->setMaximumLines(1);
    row->addWidget(m_position, 0, Qt::AlignVCenter);
    // The children carry no names of their own, since the strip's name already holds both texts.
    for (QWidget *child :
        {static_cast<QWidget *>(m_symbol), static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_position)})
        child->setAccessibleName({});
}

void StudyContextHeader::setContent(const QString &symbol, const QString &title, const QString &position)
{
    m_symbol->setSymbol(symbol);
    m_title->setText(title);
    m_position->setText(position);
    // Hiding the empty label also frees its spacing for the title.
    m_position->setVisible(!position.isEmpty());
    // "Biology" with "3 of 5" reads "Biology, 3 of 5"; without a position the comma goes too.
    setAccessibleName(position.isEmpty() ? title : title + QStringLiteral(", ") + position);
}

QString StudyContextHeader::title() const
{
    return m_title->text();
}
QString StudyContextHeader::positionText() const
{
    return m_position->text();
}

void StudyContextHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::VarnelTheme::color(ui::NamedColor::VSurface));
    // The last row is height() - 1: at height 40 the line fills row 39.
    painter.fillRect(QRect(0, height() - 1, width(), 1), ui::VarnelTheme::color(ui::NamedColor::VDivider));
}

} // namespace study
