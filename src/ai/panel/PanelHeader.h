#pragma once

// PanelHeader: the Ask-AI panel's top strip: "Ask AI" with its symbol, the connection menu (one
// row "name — model" per connection, the active one checked, then "AI Connections…"), the More
// menu ("New conversation", "History for this Lernit", the reply-language submenu, "AI
// Connections…" and, only while the conversation holds messages, "Delete this conversation"), the
// close button when the panel can be closed, and the scope line under them. Names and models are
// shown literally (an "&" in a name is no mnemonic). It only reports what the learner chose.
//
// Identifiers: "ai-connection-menu", "ai-more-menu", "ai-close", "ai-scope".
// Thread: GUI thread. Signals: connectionChosen(id), connectionsRequested(), newConversationRequested(),
// historyRequested(), replyLanguageChosen(stored value), deleteRequested(), closeRequested().

#include "ai/foundation/AIConnection.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <optional>

class QMenu;

namespace ui {
class ClampedText;
class SymbolButton;
} // namespace ui

namespace ai::panel {

class PanelButton;

class PanelHeader : public QWidget
{
    Q_OBJECT
public:
    struct State
    {
        QList<AIConnection> connections;
        std::optional<AIConnection> active;
        AIModelTier tier = AIModelTier::everyday;
        QString scopeTitle;
        bool conversationHasMessages = false;
        QString replyLanguage; // as stored: empty for "the language of the question"
    };

    // One reply-language choice: the menu title and the value stored and sent.
    struct LanguageChoice
    {
        QString title;
        QString value;
    };
    static QList<LanguageChoice> languageChoices();

    PanelHeader(bool closable, QWidget *parent = nullptr);

    void setState(const State &state);
    const State &state() const { return m_state; }

    // Built afresh each time they open; exposed for keyboard use and tests.
    QMenu *connectionMenu() const { return m_connectionMenu; }
    QMenu *moreMenu() const { return m_moreMenu; }
    PanelButton *connectionButton() const { return m_connectionButton; }

    // "name — model": the everyday model trimmed when it is not blank, else the default model.
    static QString connectionRowTitle(const AIConnection &connection);
    // "Connection: name. Model id" ("none" and no model without a connection).
    static QString connectionAccessibleName(const std::optional<AIConnection> &active, AIModelTier tier);
    static QString replyLanguageTitle(const QString &stored);

Q_SIGNALS:
    void connectionChosen(const QUuid &id);
    void connectionsRequested();
    void newConversationRequested();
    void historyRequested();
    void replyLanguageChosen(const QString &value);
    void deleteRequested();
    void closeRequested();

private:
    void fillConnectionMenu();
    void fillMoreMenu();

    State m_state;
    PanelButton *m_connectionButton;
    ui::SymbolButton *m_more;
    ui::ClampedText *m_scope;
    QMenu *m_connectionMenu;
    QMenu *m_moreMenu;
};

} // namespace ai::panel
