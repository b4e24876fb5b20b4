/*
 * Nests a width-limited column in a plain content widget that the scroll area stretches to its
 * viewport. The margins of the column's layout are the padding of a screen; the two setters
 * rewrite them and share the stored top and bottom. Bar colours go into a style sheet as fixed
 * text, so changeEvent has it built anew when the application palette changes.
 */
#include "ScreenScrollArea.h"

#include "ui/VarnelTheme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollBar>

namespace ui {

ScreenScrollArea::ScreenScrollArea(int maximumWidth, QWidget *parent)
    : QScrollArea(parent), m_columnWidget(new QWidget), m_column(new QVBoxLayout(m_columnWidget))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->setSpacing(0);
    // The stretches have factor 0 and the column 1, so the column takes the width first, up to its
    // maximum, and the rest is split between the sides: with a maximum of 700, a viewport of 1000
    // leaves 150 on each side, one of 600 none.
    centring->addStretch(0);
    m_columnWidget->setMaximumWidth(maximumWidth);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    m_columnWidget->setSizePolicy(policy);
    centring->addWidget(m_columnWidget, 1);
    centring->addStretch(0);
    m_column->setContentsMargins(20, m_top, 20, m_bottom);
    setWidget(content);
    verticalScrollBar()->setSingleStep(24);
    applyColors();
}

// Changes the sides alone: after setMargins(8, 20, 40), a margin of 32 gives 32, 8, 32, 40.
void ScreenScrollArea::setSideMargin(int margin)
{
    m_column->setContentsMargins(margin, m_top, margin, m_bottom);
}

void ScreenScrollArea::setMargins(int top, int side, int bottom)
{
    m_top = top;
    m_bottom = bottom;
    m_column->setContentsMargins(side, top, side, bottom);
}

void ScreenScrollArea::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyColors();
}

void ScreenScrollArea::applyColors()
{
    // A slim rounded thumb on no track, in the tertiary ink: the desktop's own bar would show
    // through in another look.
    const QString thumb = ui::VarnelTheme::color(ui::NamedColor::VInkTertiary).name(QColor::HexRgb);
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: transparent; width: 10px; margin: 2px 2px 2px 0px; }"
        "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 32px; margin: 0px 1px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }")
                                           .arg(thumb));
}

} // namespace ui
