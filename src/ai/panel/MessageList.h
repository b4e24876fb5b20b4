#pragma once

// MessageList: the scrolling middle of the Ask-AI panel: the store's notice, the consent card and
// the deck-summary card (each placed by the panel), then the open conversation's messages (or the
// hint for an empty conversation), then a one-point anchor at the bottom.
//
// Rows are built only as they come near the visible part of the list: every message has a slot
// of its estimated height until then, so a long conversation opens without building all its
// views. A built row stays for as long as its message is in the conversation (its own state,
// such as "What was sent" shown or the answer copied, stays with it) and is redrawn in place when
// its message changes. A row built above the visible part keeps what is shown from moving.
//
// Scrolling: when the last message's text grows (an answer streaming) the list follows the
// bottom with a short ease-out; when the number of messages changes it scrolls to the bottom.
// Neither happens for the conversation the list first shows.
//
// Identifiers: "ai-message-list", the hint "ai-empty-hint", the anchor "bottom".
// Thread: GUI thread. Signals: those of the rows (AIMessageView), forwarded.

#include "ai/conversations/AIConversation.h"
#include "ai/panel/MessageBodies.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>

#include <optional>

class QPropertyAnimation;
class QVBoxLayout;

namespace ui {
class ClampedText;
}

namespace ai::panel {

class AIMessageView;

class MessageList : public QScrollArea
{
    Q_OBJECT
public:
    explicit MessageList(MessageBodies bodies, QWidget *parent = nullptr);

    // The widgets above the messages; a null one leaves its place empty. Ownership passes to the
    // list; a replaced widget is deleted later.
    void setNotice(QWidget *notice);
    void setConsentCard(QWidget *card);
    void setDeckCard(QWidget *card);
    QWidget *consentCard() const { return m_consent; }
    QWidget *deckCard() const { return m_deck; }

    // The hint shown while a conversation is open and empty (none: no hint).
    void setHint(const QString &hint);

    // The conversation shown (none: no rows, no hint) with the reasoning previews of its answers.
    void setConversation(const std::optional<conversations::AIConversation> &conversation,
        const QHash<QUuid, QString> &reasoningPreview);
    // One message changed in place (an answer streaming or ending).
    void updateMessage(const conversations::AIMessage &message, const QHash<QUuid, QString> &reasoningPreview);

    qsizetype rowCount() const { return m_rows.size(); }
    // The built view of a message; none while its row is not built (or no such message).
    AIMessageView *view(const QUuid &messageID) const;
    qsizetype builtRowCount() const;
    // Builds every row (tests and the keyboard walk read them all).
    void buildAllRows();
    bool isFollowingBottom() const;

Q_SIGNALS:
    void citationOpenRequested(const ai::grounding::Citation &citation);
    void retryRequested(const QUuid &messageID);
    void continueRequested(const QUuid &messageID);
    void saveToNotesRequested(const ai::conversations::AIMessage &message);
    void editConnectionRequested(const std::optional<QUuid> &connectionID);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row
    {
        conversations::AIMessage message;
        QWidget *slot = nullptr;
        AIMessageView *view = nullptr;
    };

    void replaceSlot(QPointer<QWidget> &slot, int index, QWidget *widget);
    std::optional<grounding::SourcePack> packOf(const conversations::AIMessage &message) const;
    std::optional<QString> previewOf(const QUuid &id, const QHash<QUuid, QString> &previews) const;
    Row makeRow(const conversations::AIMessage &message);
    static int estimatedHeight(const conversations::AIMessage &message);
    void build(Row &row);
    // Builds the rows within a screen's height of the visible part, keeping what is shown in place.
    void buildNearView();
    void settleContentSize();
    void scrollToBottom(bool animated);

    MessageBodies m_bodies;
    QWidget *m_content;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_notice;
    QPointer<QWidget> m_consent;
    QPointer<QWidget> m_deck;
    ui::ClampedText *m_hint;
    QWidget *m_anchor;
    std::optional<QUuid> m_conversationID;
    QHash<QUuid, grounding::SourcePack> m_packs;
    QHash<QUuid, QString> m_previews;
    QList<Row> m_rows;
    bool m_shownOnce = false;
    qsizetype m_lastLength = -1;
    bool m_building = false;
    bool m_followPending = false;
    bool m_buildPending = false;
    QPropertyAnimation *m_follow;
};

} // namespace ai::panel
