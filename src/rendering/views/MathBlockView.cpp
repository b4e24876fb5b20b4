/*
 * Stacks a formula view inside a HorizontalScroller above a copy button, over a translucent
 * rounded fill. m_typeset is settled once in the constructor and then picks the alignment, the
 * padding, the font and the branch that render takes. The ink colour is built into the text, so
 * changeEvent calls render again when the scheme no longer matches m_builtFor.
 */
#include "rendering/views/MathBlockView.h"

#include "rendering/AIMarkdown.h"
#include "rendering/AIMath.h"
#include "rendering/AIMathRenderer.h"
#include "rendering/views/CopyButton.h"
#include "rendering/views/HorizontalScroller.h"
#include "ui/VarnelTheme.h"
#include "ui/views/RoundedSurface.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>

namespace rendering {

MathBlockView::MathBlockView(const QString &latex, QWidget *parent) : QWidget(parent), m_latex(latex)
{
    setObjectName(QStringLiteral("answer-formula"));
    setAccessibleName(tr("Formula: ") + latex);
    m_typeset = AIMarkdown::beginsEnvironment(latex);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(4);
    m_formula = new MathTextView;
    // A view that does not wrap hints its full width, which is how the scroller can tell that the
    // formula is wider than the column.
    m_formula->setWrapping(MathTextView::Wrapping::NaturalWidth);
    m_formula->setAccessibleName(latex);
    // Has to run before the scroller is made, because the scroller's constructor takes its size
    // from the formula's hint, which is empty until there is text.
    render();
    auto *area = new QWidget;
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, m_typeset ? 4 : 0, 0, m_typeset ? 4 : 0);
    m_scroller = new HorizontalScroller(m_formula, m_typeset ? Qt::AlignHCenter : Qt::AlignLeft);
    areaLayout->addWidget(m_scroller);
    column->addWidget(area);

    auto *copyRow = new QHBoxLayout;
    copyRow->addStretch(1);
    m_copy = new CopyButton(tr("Copy LaTeX"), 12);
    m_copy->setObjectName(QStringLiteral("answer-formula-copy"));
    copyRow->addWidget(m_copy);
    column->addLayout(copyRow);
    connect(m_copy, &QAbstractButton::clicked, this, [this] {
        // Copies the source as it was passed in, without the display wrapping that render adds for
        // typesetting.
        QGuiApplication::clipboard()->setText(m_latex);
        m_copy->setCopied();
    });
}

void MathBlockView::render()
{
    m_builtFor = ui::VarnelTheme::colorScheme();
    const QColor ink = ui::VarnelTheme::color(ui::NamedColor::VInk);
    if (m_typeset) {
        QFont font = ui::VarnelTheme::font(ui::TextStyle::Body, ui::FontDesign::Default);
        // A body font of 20 pixels becomes 22. The theme font has to be sized in pixels, since a
        // QFont sized in points reports a pixel size of -1.
        font.setPixelSize(qRound(font.pixelSize() * 1.1));
        const AIMath::Style style {font, ink,
            m_builtFor == ui::ColorScheme::Dark ? AIMath::Appearance::Dark : AIMath::Appearance::Light,
            qApp ? qApp->devicePixelRatio() : 1.0};
        m_formula->setRichText(AIMath::cachedDisplay(AIMath::wrappedDisplay(m_latex), style), font);
    } else {
        const QFont font = ui::VarnelTheme::font(ui::TextStyle::Callout, ui::FontDesign::Monospaced);
        QTextCharFormat format;
        format.setFont(font);
        format.setForeground(ink);
        RichText source;
        source.append(m_latex, format);
        m_formula->setRichText(source, font);
    }
}

void MathBlockView::changeEvent(QEvent *event)
{
    // m_formula is null until the constructor creates it, so a palette change that arrives earlier
    // is passed over; the constructor renders with the current scheme anyway.
    if (event->type() == QEvent::PaletteChange && ui::VarnelTheme::colorScheme() != m_builtFor && m_formula)
        render();
    QWidget::changeEvent(event);
}

void MathBlockView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = ui::VarnelTheme::color(ui::NamedColor::VSurfaceMuted);
    // Scales the alpha the theme colour already has: an opaque colour ends at 0.6, one at 0.5 ends
    // at 0.3.
    fill.setAlphaF(fill.alphaF() * 0.6f);
    painter.fillPath(ui::RoundedSurface::outline(QRectF(rect()), 10), fill);
}

} // namespace rendering
