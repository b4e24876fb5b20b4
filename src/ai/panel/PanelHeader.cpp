/*
 * Lays out a title, a connection button, a More button, an optional close button and a scope line,
 * and keeps them in step with one stored State. setState copies the state, refreshes the button
 * and the scope line, and refills a menu that happens to be open; otherwise a click fills the menu
 * from the stored state just before it pops up. Menu rows and the close button turn a choice into
 * a signal and leave the stored state alone, so the strip shows a new choice once setState is
 * called again.
 */
#include "ai/panel/PanelHeader.h"

#include "ai/panel/AskAIPanelTexts.h"
#include "ai/panel/ComposerRules.h"
#include "ai/panel/PanelButton.h"
#include "ai/panel/PanelMenus.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SymbolButton.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>
#include <QMenu>

namespace ai::panel {

using ui::NamedColor;
using ui::VarnelTheme;

// The first row pairs a translated title with an empty value. In the others the value is the same
// text as the title, so picking Deutsch emits "Deutsch", not a language code.
QList<PanelHeader::LanguageChoice> PanelHeader::languageChoices()
{
    // The language names are shown as they are written in their own language, never translated.
    return {
        {panelTexts::sameAsQuestion(), QString()},
        {QStringLiteral("English"), QStringLiteral("English")},
        {QStringLiteral("中文"), QStringLiteral("中文")},
        {QStringLiteral("Deutsch"), QStringLiteral("Deutsch")},
        {QStringLiteral("Français"), QStringLiteral("Français")},
        {QStringLiteral("Español"), QStringLiteral("Español")},
        {QStringLiteral("Română"), QStringLiteral("Română")},
    };
}

// setState goes through the connection button, the scope line and both menus, so the call at the
// end has to come after all of them are made.
PanelHeader::PanelHeader(bool closable, QWidget *parent)
    : QWidget(parent), m_connectionMenu(new QMenu(this)), m_moreMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("ai-header"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(6);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *symbol = new ui::SymbolView(QStringLiteral("sparkles"), 17, NamedColor::VInk, this);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto *title = new ui::ClampedText(panelTexts::askAI(), this);
    title->setObjectName(QStringLiteral("ai-title"));
    title->setFont(VarnelTheme::font(17, QFont::DemiBold));
    title->setRole(ui::ClampedText::Role::Heading);
    title->setMaximumLines(1);
    // The title keeps the width of its text, and the stretch after it takes the spare room and
    // pushes the buttons to the right edge.
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addSpacing(4);

    PanelButton::Look look;
    look.symbolPoints = 11;
    look.color = NamedColor::VAccentText;
    look.capsule = NamedColor::VAccentSoft;
    look.horizontalPadding = 10;
    look.minimumHeight = 30;
    look.symbolAfterText = true;
    look.maximumTextWidth = 160;
    m_connectionButton = new PanelButton(
        QStringLiteral("chevron.down"), panelTexts::choose(), VarnelTheme::font(14, QFont::DemiBold), look, this);
    m_connectionButton->setObjectName(QStringLiteral("ai-connection-menu"));
    connect(m_connectionButton, &QAbstractButton::clicked, this, [this] {
        fillConnectionMenu();
        // popup takes screen coordinates, and (0, height) is the button's lower left corner, so
        // the menu drops from under it. The call returns at once, which is why setState can run
        // while the menu is still open.
        m_connectionMenu->popup(m_connectionButton->mapToGlobal(QPoint(0, m_connectionButton->height())));
    });
    row->addWidget(m_connectionButton, 0, Qt::AlignVCenter);

    m_more = new ui::SymbolButton(
        QStringLiteral("ellipsis.circle"), 20, NamedColor::VAccentText, QSize(44, 44), this);
    m_more->setObjectName(QStringLiteral("ai-more-menu"));
    m_more->setAccessibleName(panelTexts::more());
    m_more->setToolTip(panelTexts::more());
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        fillMoreMenu();
        m_moreMenu->popup(m_more->mapToGlobal(QPoint(0, m_more->height())));
    });
    row->addWidget(m_more, 0, Qt::AlignVCenter);

    // Without closable the button is not made at all, and nothing in this class emits
    // closeRequested.
    if (closable) {
        auto *close = new ui::SymbolButton(
            QStringLiteral("xmark.circle.fill"), 20, NamedColor::VInkTertiary, QSize(44, 44), this);
        close->setObjectName(QStringLiteral("ai-close"));
        close->setAccessibleName(panelTexts::closeAskAI());
        close->setToolTip(panelTexts::closeAskAI());
        connect(close, &QAbstractButton::clicked, this, &PanelHeader::closeRequested);
        row->addWidget(close, 0, Qt::AlignVCenter);
    }
    column->addLayout(row);

    m_scope = new ui::ClampedText(QString(), this);
    m_scope->setObjectName(QStringLiteral("ai-scope"));
    m_scope->setFont(VarnelTheme::font(ui::TextStyle::Caption));
    m_scope->setColor(NamedColor::VInkSecondary);
    m_scope->setMaximumLines(2);
    column->addWidget(m_scope);

    // The menus are filled as they open, so they always show the store as it is then; a keyboard
    // user reaches them through the buttons (Return or Space) like a pointer user.
    m_connectionMenu->setObjectName(QStringLiteral("ai-connection-menu-items"));
    m_moreMenu->setObjectName(QStringLiteral("ai-more-menu-items"));
    // The default state has no connections, so the connection button starts hidden, and the texts
    // and accessible names are set before the first real state arrives.
    setState({});
}

// The copy into m_state comes first because the fill methods read the member, not the argument.
void PanelHeader::setState(const State &state)
{
    m_state = state;
    // Visibility follows the list, not the active connection: with two connections and none
    // active, the button shows and carries the choose() text.
    m_connectionButton->setVisible(!state.connections.isEmpty());
    m_connectionButton->setText(state.active ? state.active->name : panelTexts::choose());
    m_connectionButton->setAccessibleName(connectionAccessibleName(state.active, state.tier));
    m_connectionButton->setToolTip(state.active ? connectionRowTitle(*state.active) : QString());
    // A longer or shorter name may need another width, so the layout is asked to measure the
    // button again.
    m_connectionButton->updateGeometry();
    m_connectionButton->update();
    m_scope->setText(state.scopeTitle);
    m_scope->setAccessibleName(panelTexts::scopeLabel(state.scopeTitle));
    // An open menu would otherwise go on showing rows for connections that the new state may have
    // dropped.
    if (m_connectionMenu->isVisible())
        fillConnectionMenu();
    if (m_moreMenu->isVisible())
        fillMoreMenu();
}

// Serves both the menu rows and the button's tooltip. The text stays plain here, because
// addMenuItem is what doubles an "&".
QString PanelHeader::connectionRowTitle(const AIConnection &connection)
{
    return connection.name + QStringLiteral(" \u2014 ") + everydayModelName(connection);
}

// The model follows the given tier, whereas connectionRowTitle names the everyday model whatever
// the tier is.
QString PanelHeader::connectionAccessibleName(const std::optional<AIConnection> &active, AIModelTier tier)
{
    return panelTexts::connectionLabel(active ? active->name : panelTexts::none(), active ? active->model(tier) : QString());
}

QString PanelHeader::replyLanguageTitle(const QString &stored)
{
    return panelTexts::replyLanguage(stored);
}

void PanelHeader::fillConnectionMenu()
{
    // Clearing deletes the old rows together with their signal connections, so a refill never
    // leaves a second set of handlers behind.
    m_connectionMenu->clear();
    for (const AIConnection &connection : m_state.connections) {
        // The match is on id, so two connections that share a name and a model are still told
        // apart. The checkmark is the row's symbol; the action itself is not checkable.
        QAction *row = addMenuItem(m_connectionMenu, connectionRowTitle(connection),
            m_state.active && m_state.active->id == connection.id ? QStringLiteral("checkmark") : QString());
        // The id is captured by copy, since `connection` refers into m_state, whose list the next
        // setState replaces.
        connect(row, &QAction::triggered, this, [this, id = connection.id] { Q_EMIT connectionChosen(id); });
    }
    m_connectionMenu->addSeparator();
    connect(addMenuItem(m_connectionMenu, panelTexts::aiConnections(), QStringLiteral("gearshape")),
        &QAction::triggered, this, &PanelHeader::connectionsRequested);
}

void PanelHeader::fillMoreMenu()
{
    m_moreMenu->clear();
    connect(addMenuItem(m_moreMenu, panelTexts::newConversation(), QStringLiteral("plus.bubble")), &QAction::triggered,
        this, &PanelHeader::newConversationRequested);
    connect(addMenuItem(m_moreMenu, panelTexts::historyForLernit(), QStringLiteral("clock")), &QAction::triggered, this,
        &PanelHeader::historyRequested);
    // The stored language shows in the submenu's title; the rows inside carry no checkmark.
    QMenu *languages = addSubmenu(m_moreMenu, replyLanguageTitle(m_state.replyLanguage), QStringLiteral("globe"));
    languages->setObjectName(QStringLiteral("ai-reply-language-menu"));
    for (const LanguageChoice &choice : languageChoices()) {
        // The value is copied into the handler because the list of choices is a temporary that is
        // gone when the loop ends.
        connect(addMenuItem(languages, choice.title), &QAction::triggered, this,
            [this, value = choice.value] { Q_EMIT replyLanguageChosen(value); });
    }
    connect(addMenuItem(m_moreMenu, panelTexts::aiConnections(), QStringLiteral("gearshape")), &QAction::triggered,
        this, &PanelHeader::connectionsRequested);
    // As setState refills an open menu, this row also comes and goes while the menu is on screen.
    if (m_state.conversationHasMessages) {
        m_moreMenu->addSeparator();
        connect(addMenuItem(m_moreMenu, panelTexts::deleteConversation(), QStringLiteral("trash")), &QAction::triggered,
            this, &PanelHeader::deleteRequested);
    }
}

} // namespace ai::panel
