/*
 * Arranges a back link, a centred heading and a trailing row, and sends the link and both
 * shortcuts to goBack(). The stack is looked up at the time of the press, so the bar can be built
 * before its page is pushed.
 */
#include "PageBar.h"

#include "BrowsingWidgets.h"
#include "TextLinkButton.h"
#include "ui/VarnelTheme.h"
#include "ui/views/NavigationStack.h"

#include <QBoxLayout>
#include <QShortcut>

namespace ui {

using ui::NamedColor;

PageBar::PageBar(const QString &title, const QString &backLabel, const QString &identifierPrefix, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VSurface, 0, parent)
{
    setObjectName(identifierPrefix + QStringLiteral("-bar"));
    setFixedHeight(52);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    m_back = new TextLinkButton(
        QStringLiteral("‹ ") + backLabel, ui::VarnelTheme::font(17, QFont::Medium), NamedColor::VAccentText, this);
    m_back->setObjectName(identifierPrefix + QStringLiteral("-back-button"));
    m_back->setAccessibleName(backLabel);
    connect(m_back, &QAbstractButton::clicked, this, &PageBar::goBack);
    // The back link and the trailing area both have stretch 1 and the heading has 0, which keeps
    // the heading in the middle while neither side needs more than its share.
    row->addWidget(m_back, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto *heading = makeText(title, ui::VarnelTheme::font(17, QFont::DemiBold), NamedColor::VInk, 1, this);
    heading->setRole(ui::ClampedText::Role::Heading);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    heading->setFixedWidth(heading->sizeHint().width() + 4);
    row->addWidget(heading, 0, Qt::AlignCenter);
    auto *trailing = new QWidget(this);
    m_trailing = new QHBoxLayout(trailing);
    m_trailing->setContentsMargins(0, 0, 0, 0);
    m_trailing->addStretch(1);
    row->addWidget(trailing, 1, Qt::AlignVCenter);

    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        // The shortcut belongs to the parent, normally the page, so the key works wherever the
        // focus is inside it. Without a parent it works only while the focus is within the bar.
        auto *shortcut = new QShortcut(keys, parent ? parent : this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &PageBar::goBack);
    }
}

void PageBar::addTrailing(QWidget *widget)
{
    widget->setParent(m_trailing->parentWidget());
    m_trailing->addWidget(widget);
}

void PageBar::goBack()
{
    // Does nothing outside a stack, and pop() itself refuses to remove the root.
    if (ui::NavigationStack *stack = ui::NavigationStack::of(this))
        stack->pop();
}

} // namespace ui
