#pragma once

// DisclosureGroup: a title row that opens and closes the content below it. The title row is a
// button (a chevron, an optional symbol and the title, in one colour and font, at least 44 points
// high); the content is shown only while the group is open. Closed at first.
//
// Signals: expandedChanged when the learner (or setExpanded) opens or closes it.
// Thread: GUI thread. Takes ownership of the content.

#include "ui/NamedColor.h"

#include <QWidget>

#include <optional>

namespace ai::panel {

class MessageButton;

class DisclosureGroup : public QWidget
{
    Q_OBJECT
public:
    DisclosureGroup(const std::optional<QString> &symbol, const QString &title, const QFont &font, ui::NamedColor color,
        QWidget *content, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    MessageButton *toggle() const { return m_toggle; }
    // What the group holds, told to assistive technologies before its open state.
    void setHint(const QString &hint);
    QWidget *content() const { return m_content; }

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    void refreshToggle();

    std::optional<QString> m_symbol;
    MessageButton *m_toggle;
    QWidget *m_content;
    bool m_expanded = false;
    QString m_hint;
};

} // namespace ai::panel
