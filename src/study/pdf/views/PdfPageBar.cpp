/*
 * Builds a bar of fixed height with the page buttons and label in the middle and the zoom buttons
 * at the right end. It decides nothing about pages or zoom: clicks go out as request signals, and
 * setPage() and setZoom() bring back the texts and enabled states to show. The page controls sit
 * in a layout, while the zoom controls are placed by hand whenever the width or the centre offset
 * changes, and hidden when they would come too close. Colours come from the theme and are applied
 * again on a palette change.
 */
#include "PdfPageBar.h"

#include "study/pdf/PdfStudyTexts.h"
#include "ui/SymbolTable.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ToolButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace study {

namespace page_bar_detail {

// Sets only what does not depend on the theme; the icon follows in updateIcons().
QToolButton *makeButton(const QString &name, const QString &accessibleName, QWidget *parent)
{
    auto *button = new ui::ToolButton(parent);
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

// Both states are drawn explicitly, so a disabled button shows the theme's tertiary colour instead
// of the greyed picture Qt would derive from the normal one.
QIcon symbolIcon(const QString &symbol, qreal ratio)
{
    QIcon icon;
    const QImage normal = ui::symbolImage(symbol, 20, ui::VarnelTheme::color(ui::NamedColor::VAccentText), ratio);
    const QImage disabled = ui::symbolImage(symbol, 20, ui::VarnelTheme::color(ui::NamedColor::VInkTertiary), ratio);
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(disabled), QIcon::Disabled);
    return icon;
}

QToolButton *makeZoomButton(const QString &name, const QString &text, const QString &accessibleName, QWidget *parent)
{
    auto *button = new ui::ToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setAutoRaise(true);
    button->setFixedHeight(44);
    button->setMinimumWidth(40);
    // Clicking a zoom control leaves the keys with the page.
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    // A single sign such as plus gets size 20, a longer text such as the zoom level 14.
    button->setFont(ui::VarnelTheme::font(text.size() == 1 ? 20 : 14, QFont::Medium, ui::FontDesign::Default));
    return button;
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
    // Reserves room for three-digit numbers, so the buttons stay put while pages turn. It is
    // measured after the font is set, and placeZoomControls() counts on this minimum.
    m_label->setMinimumWidth(m_label->fontMetrics().horizontalAdvance(pdf_texts::pageIndicator(888, 888)));

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(16);
    m_row->addStretch(1);
    m_row->addWidget(m_previous);
    m_row->addWidget(m_label);
    m_row->addWidget(m_next);
    m_row->addStretch(1);

    // Beside the centred page controls, not in their row, so the page label stays centred.
    m_zoom = new QWidget(this);
    m_zoom->setObjectName(QStringLiteral("pdf-zoom-controls"));
    m_zoomOut = makeZoomButton(QStringLiteral("pdf-zoom-out"), QStringLiteral("\u2212"), pdf_texts::zoomOut(), m_zoom);
    m_zoomLevel
        = makeZoomButton(QStringLiteral("pdf-zoom-level"), pdf_texts::zoomLevel(100), pdf_texts::fitPage(), m_zoom);
    // Wide enough for a three-digit level plus 16 pixels, so zoom in and out do not shift as the
    // number changes.
    m_zoomLevel->setMinimumWidth(m_zoomLevel->fontMetrics().horizontalAdvance(pdf_texts::zoomLevel(888)) + 16);
    m_zoomIn = makeZoomButton(QStringLiteral("pdf-zoom-in"), QStringLiteral("+"), pdf_texts::zoomIn(), m_zoom);
    auto *zoomRow = new QHBoxLayout(m_zoom);
    zoomRow->setContentsMargins(0, 0, 0, 0);
    zoomRow->setSpacing(2);
    zoomRow->addWidget(m_zoomOut);
    zoomRow->addWidget(m_zoomLevel);
    zoomRow->addWidget(m_zoomIn);
    connect(m_zoomOut, &QToolButton::clicked, this, &PdfPageBar::zoomOutRequested);
    connect(m_zoomLevel, &QToolButton::clicked, this, &PdfPageBar::fitRequested);
    connect(m_zoomIn, &QToolButton::clicked, this, &PdfPageBar::zoomInRequested);

    connect(m_previous, &QToolButton::clicked, this, &PdfPageBar::previousRequested);
    connect(m_next, &QToolButton::clicked, this, &PdfPageBar::nextRequested);
    // Comes after all buttons and the label exist, because it touches each of them.
    updateIcons();
    setPage(0, 0);
}

void PdfPageBar::setPage(int page, int pageCount)
{
    // Page 0, a count of 0 or a page past the count all mean no page: empty label, both buttons
    // off. Page 1 of 1 shows its text but also has both buttons off.
    const bool shown = page >= 1 && page <= pageCount;
    m_label->setText(shown ? pdf_texts::pageIndicator(page, pageCount) : QString());
    m_label->setAccessibleName(m_label->text());
    m_previous->setEnabled(shown && page > 1);
    m_next->setEnabled(shown && page < pageCount);
}

// In a bar 600 wide, an offset of 30 gives a left margin of 60 and moves the centre from 300 to
// 330; -30 puts the margin on the right.
void PdfPageBar::setCenterOffset(int points)
{
    // Twice the offset on one side moves the centre by the offset.
    m_row->setContentsMargins(std::max(0, 2 * points), 0, std::max(0, -2 * points), 0);
    // The margins move the page controls, so whether the zoom controls still have room must be
    // checked again.
    placeZoomControls();
}

void PdfPageBar::setZoom(int percent, bool canZoomIn, bool canZoomOut)
{
    m_zoomLevel->setText(pdf_texts::zoomLevel(percent));
    // The accessible name stays that of the action, fitting the page; the level is given as the
    // description.
    m_zoomLevel->setAccessibleDescription(m_zoomLevel->text());
    m_zoomIn->setEnabled(canZoomIn);
    m_zoomOut->setEnabled(canZoomOut);
}

void PdfPageBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeZoomControls();
}

void PdfPageBar::placeZoomControls()
{
    const QSize size = m_zoom->sizeHint();
    const int left = width() - 8 - size.width();
    m_zoom->setGeometry(left, (height() - size.height()) / 2, size.width(), size.height());
    // The page controls' right edge where the row will put them (it may not have laid out yet).
    const QMargins margins = m_row->contentsMargins();
    // Uses the label's minimum width, which is known before any layout pass, where its present
    // width may be out of date.
    const int controls = m_previous->width() + m_label->minimumWidth() + m_next->width() + 2 * m_row->spacing();
    const int centre = margins.left() + (width() - margins.left() - margins.right()) / 2;
    // With a label minimum of 120 the page controls take 248. In a bar 600 wide they end at 424,
    // so zoom controls 140 wide, starting at 452, are shown; at 540 they would start at 392, short
    // of the 402 needed, and are hidden.
    m_zoom->setVisible(left >= centre + controls / 2 + 8);
}

void PdfPageBar::updateIcons()
{
    const qreal ratio = devicePixelRatioF();
    m_previous->setIcon(symbolIcon(QStringLiteral("chevron.left"), ratio));
    // These buttons show text, not icons, so their colours go through the palette. Setting it on a
    // child sends no palette change to the bar, so changeEvent() does not call this again.
    for (QToolButton *button : {m_zoomOut, m_zoomLevel, m_zoomIn}) {
        QPalette zoomPalette = button->palette();
        zoomPalette.setColor(QPalette::ButtonText, ui::VarnelTheme::color(ui::NamedColor::VAccentText));
        zoomPalette.setColor(
            QPalette::Disabled, QPalette::ButtonText, ui::VarnelTheme::color(ui::NamedColor::VInkTertiary));
        button->setPalette(zoomPalette);
    }
    m_next->setIcon(symbolIcon(QStringLiteral("chevron.right"), ratio));
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, ui::VarnelTheme::color(ui::NamedColor::VInk));
    m_label->setPalette(palette);
}

void PdfPageBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icons are pixmaps with their colour drawn in, so a repaint alone would keep the old
    // theme's colours.
    if (event->type() == QEvent::PaletteChange)
        updateIcons();
}

void PdfPageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ui::VarnelTheme::color(ui::NamedColor::VSurface));
    // Drawn after the surface, which would otherwise cover this one-pixel line at the top edge.
    painter.fillRect(QRect(0, 0, width(), 1), ui::VarnelTheme::color(ui::NamedColor::VDivider));
}

} // namespace study
