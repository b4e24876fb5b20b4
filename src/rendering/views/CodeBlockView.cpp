/*
 * Shows code under a header with a language name and a copy button, in a text view that scrolls
 * sideways. m_code holds the source and feeds both the view and the clipboard. The code reaches
 * the view through applyColors(), which runs at the end of construction and again on a palette
 * change, so text and colours are renewed together. The background and border are painted behind
 * the children.
 */
#include "rendering/views/CodeBlockView.h"

#include "rendering/views/CopyButton.h"
#include "rendering/views/DividerLine.h"
#include "rendering/views/HorizontalScroller.h"
#include "rendering/views/MathTextView.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>

namespace rendering {

CodeBlockView::CodeBlockView(const QString &language, const QString &code, QWidget *parent)
    : QWidget(parent), m_code(code)
{
    setObjectName(QStringLiteral("answer-code"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(10, 6, 10, 6);
    m_language = new QLabel(language.isEmpty() ? tr("Code") : language);
    // The language comes from the answer, so plain text keeps any markup in it from being
    // interpreted by the label.
    m_language->setTextFormat(Qt::PlainText);
    m_language->setObjectName(QStringLiteral("answer-code-language"));
    m_language->setFont(ui::VarnelTheme::font(13, QFont::DemiBold, ui::FontDesign::Monospaced));
    header->addWidget(m_language, 0, Qt::AlignVCenter);
    header->addStretch(1);
    m_copy = new CopyButton(tr("Copy"), 13);
    m_copy->setObjectName(QStringLiteral("answer-code-copy"));
    m_copy->setAccessibleName(tr("Copy code"));
    header->addWidget(m_copy, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new DividerLine);

    m_view = new MathTextView;
    // Lines keep their natural width instead of wrapping, and the scroller below takes up the
    // excess.
    m_view->setWrapping(MathTextView::Wrapping::NaturalWidth);
    m_view->setAccessibleName(code);
    auto *padded = new QWidget;
    auto *paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(10, 10, 10, 10);
    paddedLayout->addWidget(m_view);
    column->addWidget(new HorizontalScroller(padded, Qt::AlignLeft));
    // Must follow the creation of m_language and m_view, since it writes to both.
    applyColors();

    // The connection is bound to this widget and ends with it, so the handler cannot run on a
    // destroyed block. It copies m_code, free of display formatting.
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_code);
        m_copy->setCopied();
    });
}

QString CodeBlockView::languageLabel() const
{
    return m_language->text();
}

void CodeBlockView::applyColors()
{
    QPalette palette = m_language->palette();
    palette.setColor(QPalette::WindowText, ui::VarnelTheme::color(ui::NamedColor::VInkSecondary));
    m_language->setPalette(palette);
    const QFont font = ui::VarnelTheme::font(ui::TextStyle::Callout, ui::FontDesign::Monospaced);
    // The ink colour is stored in the character format, so a theme change needs the text built and
    // set again, not just a new palette.
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(ui::VarnelTheme::color(ui::NamedColor::VInk));
    RichText text;
    text.append(m_code, format);
    m_view->setRichText(text, font);
}

void CodeBlockView::changeEvent(QEvent *event)
{
    // m_view is created late in the constructor, and applyColors() needs it.
    if (event->type() == QEvent::PaletteChange && m_view)
        applyColors();
    QWidget::changeEvent(event);
}

void CodeBlockView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = ui::RoundedSurface::outline(QRectF(rect()), 10);
    painter.fillPath(shape, ui::VarnelTheme::color(ui::NamedColor::VSurfaceMuted));
    painter.setPen(QPen(ui::VarnelTheme::color(ui::NamedColor::VDivider), 1));
    // A pen 1 wide is centred on its path, so an inset of 0.5 makes the left edge cover 0 to 1
    // instead of -0.5 to 0.5, where half would be clipped.
    painter.drawPath(ui::RoundedSurface::outline(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10));
}

} // namespace rendering
