/*
 * Builds a clickable row in one of two arrangements, picked once from the text size at
 * construction, and paints its own pressed tint, hairline and focus ring behind the child widgets.
 * The trailing text is the part that changes later: setTrailing() stores it, applyTrailing() puts
 * it on the existing label, and updateAccessibleName() then rebuilds the spoken name. The size
 * methods hand over to the installed layout, so they need the constructor to have set one.
 */
#include "CompactLernitRow.h"

#include "ui/DynamicTypeSize.h"
#include "ui/VarnelTheme.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/LernitImage.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>
#include <QFocusEvent>
#include <QPainter>

namespace screens {

using ui::NamedColor;
using ui::VarnelTheme;

CompactLernitRow::CompactLernitRow(
    const catalogue::Lernit &lernit, std::optional<QString> trailing, ui::CoverImageLoader &covers, QWidget *parent)
    : ui::ReturnClickButton(parent), m_lernit(lernit)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Read once here, so a row built before a change of text size keeps its arrangement until it
    // is rebuilt.
    const bool accessibility = ui::isAccessibilitySize(ui::currentDynamicTypeSize());

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    // Equal stretches above and below keep the title and instructor centred when the row is taller
    // than they are.
    text->addStretch(1);
    auto *title = ui::makeText(
        lernit.displayTitle(), VarnelTheme::font(15, QFont::DemiBold), NamedColor::VInk, accessibility ? 4 : 2, this);
    title->setObjectName(QStringLiteral("compact-row-title"));
    text->addWidget(title);
    // The raw name as delivered: a name of spaces keeps a blank line.
    if (lernit.instructorName() && !lernit.instructorName()->isEmpty()) {
        auto *instructor = ui::makeText(*lernit.instructorName(), VarnelTheme::font(ui::TextStyle::Caption),
            NamedColor::VInkSecondary, accessibility ? 2 : 1, this);
        instructor->setObjectName(QStringLiteral("compact-row-instructor"));
        text->addWidget(instructor);
    }
    text->addStretch(1);
    const QFont trailingFont = VarnelTheme::font(13, QFont::DemiBold);
    m_trailing = ui::makeText({}, trailingFont, NamedColor::VAccentText, 1, this);
    m_trailing->setObjectName(QStringLiteral("compact-row-trailing"));
    m_trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    if (accessibility) {
        auto *stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 9, 0, 9);
        stack->setSpacing(8);
        stack->addLayout(text);
        stack->addWidget(m_trailing);
    } else {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 9, 0, 9);
        row->setSpacing(12);
        auto *cover = new ui::LernitImage(lernit, std::nullopt, 40, 8, 18, this, &covers);
        // The cover's 40 plus margins of 9 above and below make the normal row at least 58 high.
        cover->setFixedSize(52, 40);
        row->addWidget(cover, 0, Qt::AlignVCenter);
        row->addLayout(text, 1);
        row->addSpacing(4);
        row->addWidget(m_trailing, 0, Qt::AlignVCenter);
        row->addWidget(new ui::SymbolView(QStringLiteral("chevron.right"), 13, NamedColor::VInkTertiary, this), 0,
            Qt::AlignVCenter);
    }
    // The search covers nested children too, so presses anywhere reach the button. It has to run
    // after all the children exist; a child added later would need the attribute set itself.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Assigned directly because setTrailing() returns early on an equal value: with no trailing
    // text it would skip applyTrailing(), leaving the label unhidden and the accessible name
    // unset.
    m_trailingText = std::move(trailing);
    applyTrailing();
}

void CompactLernitRow::setTrailing(const std::optional<QString> &trailing)
{
    if (trailing == m_trailingText)
        return;
    m_trailingText = trailing;
    applyTrailing();
}

void CompactLernitRow::applyTrailing()
{
    m_trailing->setText(m_trailingText.value_or(QString()));
    // Visibility depends on having a value, not on its length: an empty string keeps the label in
    // the layout, while no value removes it.
    m_trailing->setVisible(m_trailingText.has_value());
    // Kept at its full width: the title gives way.
    if (m_trailingText)
        m_trailing->setFixedWidth(m_trailing->sizeHint().width());
    updateAccessibleName();
}

void CompactLernitRow::updateAccessibleName()
{
    QStringList parts {m_lernit.displayTitle()};
    if (m_lernit.hasInstructorName())
        parts << m_lernit.instructorDisplayName();
    if (m_trailingText)
        parts << *m_trailingText;
    setAccessibleName(parts.join(QStringLiteral(", ")));
}

QSize CompactLernitRow::sizeHint() const
{
    return layout()->sizeHint();
}

QSize CompactLernitRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

bool CompactLernitRow::hasHeightForWidth() const
{
    return layout()->hasHeightForWidth();
}

int CompactLernitRow::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

// The tint is drawn first so that the hairline stays visible over it while the row is pressed.
void CompactLernitRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (isDown())
        painter.fillRect(rect(), QColor(0, 0, 0, 16));
    painter.fillRect(QRect(0, height() - 1, width(), 1), VarnelTheme::color(NamedColor::VDivider));
    if (hasFocus() && m_keyboardFocus) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(VarnelTheme::color(NamedColor::VAccent), 2.0));
        // The bottom edge is inset by 2 to leave the hairline clear: at height 58 the 2-wide
        // stroke covers 55 to 57 and the hairline 57 to 58.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -2), 6, 6);
    }
}

// Records whether focus came from the keyboard, which paintEvent() requires for the ring. Other
// reasons, such as a mouse click or the window becoming active again, clear the flag. It is not
// reset on focus loss, which is why paintEvent() also checks hasFocus().
void CompactLernitRow::focusInEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus
        = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

} // namespace screens
