/*
 * Stacks a bar of leading and trailing widgets over a title row, and keeps both in line with a
 * content column elsewhere in the window. Screens fill the rows through the add and set methods
 * and name the column with alignWith(). From then on realign() recomputes the side margins
 * whenever the header is resized or shown or the column changes. It is the one place that decides
 * those margins after construction.
 */
#include "ScreenHeader.h"

#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"

#include <QBoxLayout>
#include <QEvent>

namespace ui {

ScreenHeader::ScreenHeader(const QString &title, QWidget *parent)
    : RoundedSurface(NamedColor::VSurface, 0, parent), m_layout(new QVBoxLayout(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_layout->setContentsMargins(m_side, topPadding, m_side, bottomPadding);
    m_layout->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("screen-header-bar"));
    bar->setFixedHeight(barHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(12);
    // Created without a parent; addLayout() below makes it part of the bar, which is why
    // parentWidget() later returns the bar.
    m_leading = new QHBoxLayout;
    m_leading->setSpacing(12);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(8);
    barRow->addLayout(m_leading);
    barRow->addStretch(1);
    barRow->addLayout(m_trailing);
    m_layout->addWidget(bar);

    auto *titleRow = new QWidget(this);
    titleRow->setObjectName(QStringLiteral("screen-header-title-row"));
    titleRow->setFixedHeight(titleRowHeight);
    m_titleRow = new QHBoxLayout(titleRow);
    m_titleRow->setContentsMargins(0, 0, 0, 0);
    m_titleRow->setSpacing(18);
    // One style on every section: the title's size, weight and baseline never depend on the section.
    m_title = makeText(
        title, VarnelTheme::font(TextStyle::Title, FontDesign::Rounded, QFont::Bold), NamedColor::VInk, 1, titleRow);
    m_title->setObjectName(QStringLiteral("screen-header-title"));
    m_title->setRole(ClampedText::Role::Heading);
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_titleRow->addWidget(m_title, 0, Qt::AlignVCenter);
    m_subtitle = makeText({}, VarnelTheme::font(TextStyle::Footnote, FontDesign::Rounded, QFont::Medium),
        NamedColor::VInkSecondary, 1, titleRow);
    m_subtitle->setObjectName(QStringLiteral("screen-header-subtitle"));
    m_subtitle->hide();
    m_titleRow->addWidget(m_subtitle, 0, Qt::AlignVCenter);
    // No stretch factor: the accessory takes the free width first, up to its maximum.
    m_titleRow->addStretch(0);
    m_layout->addWidget(titleRow);
    // The text is already set; this call fixes the label's width to match it.
    setTitle(title);
}

void ScreenHeader::setTitle(const QString &title)
{
    m_title->setText(title);
    // The label has a fixed size policy, so its width must be set again with each new text. The 4
    // extra points leave room beyond the measured advance.
    m_title->setFixedWidth(m_title->fontMetrics().horizontalAdvance(title) + 4);
}

void ScreenHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    // A hidden label takes no room in the row, so an empty subtitle leaves no gap.
    m_subtitle->setVisible(!subtitle.isEmpty());
}

void ScreenHeader::addLeading(QWidget *widget)
{
    // parentWidget() of a nested layout is the widget holding the outermost one, here the bar.
    widget->setParent(m_leading->parentWidget());
    m_leading->addWidget(widget, 0, Qt::AlignVCenter);
}

void ScreenHeader::addTrailing(QWidget *widget)
{
    widget->setParent(m_trailing->parentWidget());
    m_trailing->addWidget(widget, 0, Qt::AlignVCenter);
}

// The widget must not be null, nor be the current accessory, because the old one is scheduled for
// deletion. With title, subtitle and stretch in the row the count is 3, so the new widget goes in
// at index 2, just ahead of the stretch.
void ScreenHeader::setAccessory(QWidget *widget, int maximumWidth)
{
    if (m_accessory) {
        m_titleRow->removeWidget(m_accessory);
        m_accessory->deleteLater();
    }
    m_accessory = widget;
    widget->setParent(m_titleRow->parentWidget());
    widget->setMaximumWidth(maximumWidth);
    // Before the stretch: the accessory follows the title and gives its width back last.
    m_titleRow->insertWidget(m_titleRow->count() - 1, widget, 1, Qt::AlignVCenter);
    // setParent() hides a widget, so it has to be shown again.
    widget->show();
}

// Stops watching the previous column before taking the new one. Null ends the following, and the
// margins return to m_side.
void ScreenHeader::alignWith(QWidget *column)
{
    if (m_column)
        m_column->removeEventFilter(this);
    m_column = column;
    if (column)
        column->installEventFilter(this);
    realign();
}

void ScreenHeader::setSidePadding(int side)
{
    m_side = side;
    realign();
}

QMargins ScreenHeader::padding() const
{
    return m_layout->contentsMargins();
}

bool ScreenHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_column) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        // A layout request can mean that the column's own margins changed, without any move or
        // resize.
        case QEvent::LayoutRequest:
            realign();
            break;
        default:
            break;
        }
    }
    // The column's events are only observed here and passed on to the base class.
    return RoundedSurface::eventFilter(watched, event);
}

void ScreenHeader::resizeEvent(QResizeEvent *event)
{
    RoundedSurface::resizeEvent(event);
    // The right margin depends on the header's width.
    realign();
}

void ScreenHeader::showEvent(QShowEvent *event)
{
    RoundedSurface::showEvent(event);
    // Positions are compared only while both widgets are visible, so margins computed before the
    // first show may lack the offset.
    realign();
}

// Adds the column's distance from each header edge to the column's own layout margins. For a
// header at x 0 and 1000 wide, and a column at x 140 and 700 wide with margins of 20, left is 20 +
// 140 = 160 and right is 20 + 160 = 180.
void ScreenHeader::realign()
{
    int left = m_side;
    int right = m_side;
    if (m_column) {
        if (const QLayout *layout = m_column->layout()) {
            // The column's margins replace m_side, which then counts only without a column or when
            // the column has no layout.
            left = layout->contentsMargins().left();
            right = layout->contentsMargins().right();
        }
        // The column is centred in the scroll area's viewport, which a scroll bar narrows; the
        // header spans the whole screen, so it takes the column's place from the column itself.
        if (m_column->window() == window() && m_column->isVisible() && isVisible()) {
            // Both positions are taken in window coordinates, which can be compared only because
            // the two share a window.
            const int columnLeft = m_column->mapTo(window(), QPoint(0, 0)).x();
            const int headerLeft = mapTo(window(), QPoint(0, 0)).x();
            // A column that starts left of the header adds nothing, so the margin never drops
            // below the base value.
            left += std::max(0, columnLeft - headerLeft);
            right += std::max(0, headerLeft + width() - (columnLeft + m_column->width()));
        }
    }
    const QMargins margins(left, topPadding, right, bottomPadding);
    // Setting margins starts a new layout pass, so unchanged values are skipped.
    if (m_layout->contentsMargins() != margins)
        m_layout->setContentsMargins(margins);
}

} // namespace ui
