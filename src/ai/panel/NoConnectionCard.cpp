/*
 * Builds a fixed column of symbol, heading, two explanatory lines and one button, all in the
 * constructor; nothing is updated afterwards. The card takes no action of its own: a click on the
 * button is passed on as addRequested(), and acting on it is left to the receiver.
 */
#include "ai/panel/NoConnectionCard.h"

#include "ai/panel/AskAIPanelTexts.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/PushButton.h"
#include "ui/views/SymbolView.h"
#include "ui/views/VarnelButtonStyle.h"

#include <QBoxLayout>

namespace ai::panel {

using ui::NamedColor;
using ui::VarnelTheme;

NoConnectionCard::NoConnectionCard(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ai-no-connection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(new ui::SymbolView(QStringLiteral("key.horizontal"), 34, NamedColor::VAccentText, this), 0,
        Qt::AlignLeft);
    auto *title = new ui::ClampedText(panelTexts::useYourOwnAccount(), this);
    title->setFont(VarnelTheme::font(20, QFont::Bold));
    title->setRole(ui::ClampedText::Role::Heading);
    column->addWidget(title);
    for (const QString &text : {panelTexts::connectProvider(), panelTexts::nothingSentUntil()}) {
        auto *line = new ui::ClampedText(text, this);
        line->setFont(VarnelTheme::font(ui::TextStyle::Callout));
        line->setColor(NamedColor::VInkSecondary);
        column->addWidget(line);
    }
    auto *add = new ui::PushButton(panelTexts::addConnection(), this);
    add->setObjectName(QStringLiteral("ai-add-connection"));
    add->setStyle(ui::VarnelPrimaryButtonStyle::shared());
    // Signal to signal: the checked argument of clicked() is dropped because addRequested() takes
    // none.
    connect(add, &QAbstractButton::clicked, this, &NoConnectionCard::addRequested);
    column->addWidget(add, 0, Qt::AlignLeft);
    // The trailing stretch takes the spare height, so the content stays together at the top of a
    // tall panel.
    column->addStretch(1);
}

} // namespace ai::panel
