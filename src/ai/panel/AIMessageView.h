#pragma once

// AIMessageView: one message of an AI conversation in the Ask-AI panel's list, drawn by its role:
// a notice as a centred line between rules, the learner's question as a bubble at the trailing
// edge (its paperclip opens "What was sent"), an answer (assistant or system) as a card
// (AssistantCard). It shows only what the message and the values handed in say, and changes
// nothing itself: what the learner asks for leaves as signals for the panel to carry out.
//
// setMessage() is called for every change the conversation store publishes, while an answer
// streams on every delta: only what changed is redrawn. The view's own state (the sheet shown,
// the reasoning opened, the answer copied) lives as long as the view.
//
// Signals: citationOpenRequested (a chip, or a bare marker of an embedded practice view that the
// citations or the pack know), retryRequested, continueRequested, saveToNotesRequested,
// editConnectionRequested (with the message's connection, none when it names none).
// Identifier: "ai-message". Thread: GUI thread.

#include "ai/conversations/AIMessage.h"
#include "ai/grounding/SourcePack.h"
#include "ai/panel/MessageBodies.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace ai::panel {

class AssistantCard;
class NoticeRow;
class SentInspector;
class UserBubble;

class AIMessageView : public QWidget
{
    Q_OBJECT
public:
    AIMessageView(conversations::AIMessage message, std::optional<grounding::SourcePack> pack,
        std::optional<QString> reasoningPreview, MessageBodies bodies = {}, QWidget *parent = nullptr);

    void setMessage(conversations::AIMessage message, std::optional<grounding::SourcePack> pack,
        std::optional<QString> reasoningPreview);

    const conversations::AIMessage &message() const { return m_message; }
    // The answer's card; none for a question or a notice.
    AssistantCard *card() const { return m_card; }

    bool showsSent() const { return !m_sent.isNull(); }
    bool showsThinking() const;
    bool copied() const;

    // Opens "What was sent" (only a question with sources has the button for it).
    void showSent();
    // Opens the source behind a bare citation marker: the message's own citation with that marker,
    // else the pack's chunk of it as an unchecked citation; nothing when neither knows it.
    void openMarker(const QString &marker);

Q_SIGNALS:
    void citationOpenRequested(const ai::grounding::Citation &citation);
    void retryRequested(const QUuid &messageID);
    void continueRequested(const QUuid &messageID);
    void saveToNotesRequested(const ai::conversations::AIMessage &message);
    void editConnectionRequested(const std::optional<QUuid> &connectionID);

private:
    void build();
    void refresh();

    conversations::AIMessage m_message;
    std::optional<grounding::SourcePack> m_pack;
    std::optional<QString> m_reasoningPreview;
    MessageBodies m_bodies;
    AIRole m_builtFor = AIRole::system;
    QWidget *m_content = nullptr;
    AssistantCard *m_card = nullptr;
    UserBubble *m_bubble = nullptr;
    NoticeRow *m_notice = nullptr;
    QPointer<SentInspector> m_sent;
};

} // namespace ai::panel
