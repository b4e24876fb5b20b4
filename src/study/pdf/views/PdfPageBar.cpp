#include "PdfPageBar.h"

#include "study/pdf/PdfStudyTexts.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace study {

namespace page_bar_detail {

QToolButton *makeButton(const QString &name, const QString &accessibleName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setAutoRaise(true);
    button->setFixedSize(48, 44);
    button->setIconSize(QSize(20, 20));
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QIcon symbolIcon(const QString &symbol, qreal ratio)
{
    QIcon icon;
    const QImage normal = ui::symbolImage(symbol, 20, ui::VarnelTheme::color(ui::NamedColor::VAccentText), ratio);
    const QImage disabled = ui::symbolImage(symbol, 20, ui::VarnelTheme::color(ui::NamedColor::VInkTertiary), ratio);
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    return icon;
}

} // namespace page_bar_detail

using namespace page_bar_detail;

PdfPageBar::PdfPageBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pdf-page-bar"));
    setFixedHeight(barHeight);
    m_previous = makeButton(QStringLiteral("pdf-previous-page"), pdf_texts::previousPage(), this);
    m_next = makeButton(QStringLiteral("pdf-next-page"), pdf_texts::nextPage(), this);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("pdf-page-indicator"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    QFont font = ui::VarnelTheme::font(16, QFont::Medium, ui::FontDesign::Default);
    // The system font's digits are of equal width already (Qt 6.4 has no font-feature switch).
    m_label->setFont(font);
    m_label->setMinimumWidth(m_label->fontMetrics().horizontalAdvance(pdf_texts::pageIndicator(888, 888)));

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(16);
    m_row->addStretch(1);
    m_row->addWidget(m_previous);
    m_row->addWidget(m_label);
    m_row->addWidget(m_next);
    m_row->addStretch(1);
    connect(m_previous, &QToolButton::clicked, this, &PdfPageBar::previousRequested);
    connect(m_next, &QToolButton::clicked, this, &PdfPageBar::nextRequested);
    updateIcons();
    setPage(0, 0);
}

void PdfPageBar::setPage(int page, int pageCount)
{
    const bool shown = page >= 1 && page <= pageCount;
    m_label->setText(shown ? pdf_texts::pageIndicator(page, pageCount) : QString());
    m_label->setAccessibleName(m_label->text());
    m_previous->setEnabled(shown && page > 1);
    m_next->setEnabled(shown && page < pageCount);
}

void PdfPageBar::setCenterOffset(int points)
{
    // Twice the offset on one side moves the centre by the offset.
    m_row->setContentsMargins(std::max(0, 2 * points), 0, std::max(0, -2 * points), 0);
}

void PdfPageBar::updateIcons()
{
    const qreal ratio = devicePixelRatioF();
    m_previous->setIcon(symbolIcon(QStringLiteral("chevron.left"), ratio));
    m_next->setIcon(symbolIcon(QStringLiteral("chevron.right"), ratio));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, ui::VarnelTheme::color(ui::NamedColor::VInk));
    m_label->setPalette(palette);
}

void PdfPageBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateIcons();
}

void PdfPageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::VarnelTheme::color(ui::NamedColor::VSurface));
    painter.fillRect(QRect(0, 0, width(), 1), ui::VarnelTheme::color(ui::NamedColor::VDivider));
}

} // namespace study
