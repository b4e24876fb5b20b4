/*
 * Shows a short message with an optional Undo button and raises an accessibility alert when the
 * message is new. present() is the way in; setOffersUndo() changes the button alone, without an
 * alert.
 */
#include "ai/panel/ToastRow.h"

#include "ai/panel/AskAIPanelTexts.h"
#include "ai/panel/PanelButton.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"

#include <QAccessible>
#include <QBoxLayout>

namespace ai::panel {

using ui::NamedColor;
using ui::VarnelTheme;

ToastRow::ToastRow(QWidget *parent) : ui::RoundedSurface(NamedColor::VSuccessSoft, 12, parent)
{
    setObjectName(QStringLiteral("ai-toast"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    m_text = new ui::ClampedText(QString(), this);
    m_text->setObjectName(QStringLiteral("ai-toast-text"));
    m_text->setFont(VarnelTheme::font(14, QFont::DemiBold));
    row->addWidget(m_text, 1);
    PanelButton::Look look;
    look.color = NamedColor::VAccentText;
    look.horizontalPadding = 6;
    look.minimumHeight = 28;
    m_undo = new PanelButton(QString(), panelTexts::undo(), VarnelTheme::font(14, QFont::Bold), look, this);
    m_undo->setObjectName(QStringLiteral("ai-toast-undo"));
    connect(m_undo, &QAbstractButton::clicked, this, &ToastRow::undoRequested);
    row->addWidget(m_undo, 0, Qt::AlignVCenter);
    // An explicit hide survives showing the row, so Undo stays away until setOffersUndo(true).
    m_undo->hide();
}

QString ToastRow::text() const
{
    return m_text->text();
}

void ToastRow::present(const QString &text, bool offersUndo)
{
    // Has to be computed before the text and visibility change below. Repeating the same text on a
    // shown row raises no alert; after the row was hidden it does.
    const bool changed = text != m_text->text() || isHidden();
    m_text->setText(text);
    setAccessibleName(text);
    setOffersUndo(offersUndo);
    setVisible(true);
    if (changed) {
        QAccessibleEvent event(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

void ToastRow::setOffersUndo(bool offersUndo)
{
    m_undo->setVisible(offersUndo);
}

bool ToastRow::offersUndo() const
{
    // Asks for the button's own hidden flag, since isVisible() would also be false whenever the
    // row itself is not on screen.
    return !m_undo->isHidden();
}

} // namespace ai::panel
