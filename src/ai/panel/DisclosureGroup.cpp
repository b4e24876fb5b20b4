/*
 * Joins a toggle button and a content widget in a column. Clicks and outside callers both go
 * through setExpanded(), which keeps the flag, the content's visibility, the chevron and the
 * accessible description in step before it emits expandedChanged.
 */
#include "ai/panel/DisclosureGroup.h"

#include "ai/panel/MessageButton.h"

#include <QBoxLayout>

namespace ai::panel {

DisclosureGroup::DisclosureGroup(const std::optional<QString> &symbol, const QString &title, const QFont &font,
    ui::NamedColor color, QWidget *content, QWidget *parent)
    : QWidget(parent), m_symbol(symbol),
      m_toggle(new MessageButton(symbol.value_or(QStringLiteral("chevron.right")), title, font, color, this)),
      m_content(content)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(m_toggle, 0, Qt::AlignLeft);
    column->addWidget(m_content);
    m_content->setParent(this);
    // Hidden explicitly, because Qt would otherwise show the content along with the group.
    m_content->setVisible(false);
    connect(m_toggle, &MessageButton::clicked, this, [this] { setExpanded(!m_expanded); });
    refreshToggle();
}

void DisclosureGroup::setExpanded(bool expanded)
{
    // Setting the present state again emits nothing, so a receiver may call back with the same
    // value without a loop.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    m_content->setVisible(expanded);
    refreshToggle();
    Q_EMIT expandedChanged(expanded);
}

void DisclosureGroup::setHint(const QString &hint)
{
    m_hint = hint;
    refreshToggle();
}

void DisclosureGroup::refreshToggle()
{
    // A group with a symbol of its own keeps it and shows the chevron after its title.
    const QString chevron = m_expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    if (m_symbol)
        m_toggle->setTrailingSymbol(chevron);
    else
        m_toggle->setContent(chevron, m_toggle->text());
    // The state follows the hint, so a change of either rebuilds the whole description.
    const QString state = m_expanded ? tr("Expanded") : tr("Collapsed");
    m_toggle->setAccessibleDescription(m_hint.isEmpty() ? state : m_hint + u' ' + state);
}

} // namespace ai::panel
