#pragma once

// AssistantCard: an assistant (or system) message drawn as a card on the surface colour: a header
// with the grounding badge, the kind of answer and the connection and model; the model's
// reasoning while the answer is written; the answer (Markdown with formulas, or an embedded
// practice set or flashcard deck); a waiting line while the request is sent; the cited pages;
// notes about the answer and its end; and, once it has stopped, its error card and action row.
//
// update() changes only the sections whose input changed: a streamed delta re-lays only the
// answer's changed blocks (AIMarkdownView keeps the others), so a long answer costs little per
// delta. The reasoning disclosure and the copied state live as long as the card.
//
// Identifiers: "ai-message-card", "ai-message-header", "ai-message-kind", "ai-message-warning",
// "ai-message-connection", "ai-reasoning" (its text "ai-reasoning-text"), "ai-message-body"
// ("answer-markdown" inside), "ai-preparing", "ai-waiting", "ai-citations", "ai-notes" (each
// "ai-note"), "ai-output-limit", "ai-stopped", then MessageErrorCard's and MessageActionRow's.
// Links in the answer open only for http and https addresses with a host, through
// ui::openExternalUrl. Signals: citationChosen, markerChosen (a bare marker from an embedded
// practice view), editConnectionRequested; the action row's signals through actions().
// Thread: GUI thread.

#include "ai/conversations/AIMessage.h"
#include "ai/panel/MessageBodies.h"
#include "ui/views/RoundedSurface.h"

#include <QUrl>

#include <optional>

class QVBoxLayout;

namespace rendering {
class AIMarkdownView;
class HorizontalScroller;
} // namespace rendering

namespace ui {
class ClampedText;
class SymbolView;
} // namespace ui

namespace ai::panel {

class DisclosureGroup;
class MessageActionRow;
class MessageErrorCard;
class SymbolNote;

class AssistantCard : public ui::RoundedSurface
{
    Q_OBJECT
public:
    enum class Body { Nothing, Structured, Preparing, Markdown };

    explicit AssistantCard(MessageBodies bodies, QWidget *parent = nullptr);

    void update(const conversations::AIMessage &message, const std::optional<QString> &reasoningPreview);

    Body body() const { return m_body; }
    MessageActionRow *actions() const { return m_actions; }
    DisclosureGroup *reasoning() const { return m_reasoning; }
    rendering::AIMarkdownView *markdown() const { return m_markdown; }

    // The badge row's text for a message.
    static QString kindLabel(const conversations::AIMessage &message);
    // The header's last line: connection name and model joined by " · ", each when present.
    static QString connectionLine(const conversations::AIMessage &message);
    // Whether a link of an answer may leave the app.
    static bool isOpenableLink(const QUrl &url);

Q_SIGNALS:
    void citationChosen(const ai::grounding::Citation &citation);
    void markerChosen(const QString &marker);
    void editConnectionRequested();

private:
    void buildHeader(QVBoxLayout *column);
    void buildReasoning(QVBoxLayout *column);
    void buildWaiting(QVBoxLayout *column);
    void buildEndLines(QVBoxLayout *column);
    void updateHeader(const conversations::AIMessage &message);
    void updateBody(const conversations::AIMessage &message);
    QWidget *structuredBody(const conversations::AIMessage &message);
    void showBody(Body body, QWidget *widget);
    void updateCitations(const conversations::AIMessage &message);
    void updateNotes(const conversations::AIMessage &message);
    void updateError(const conversations::AIMessage &message);

    MessageBodies m_bodies;
    QVBoxLayout *m_column;

    QWidget *m_header = nullptr;
    ui::SymbolView *m_badgeSymbol = nullptr;
    ui::ClampedText *m_kind = nullptr;
    ui::ClampedText *m_warning = nullptr;
    ui::ClampedText *m_connection = nullptr;

    DisclosureGroup *m_reasoning = nullptr;
    ui::ClampedText *m_reasoningText = nullptr;

    QWidget *m_bodySlot = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    Body m_body = Body::Nothing;
    QWidget *m_bodyWidget = nullptr;
    rendering::AIMarkdownView *m_markdown = nullptr;
    // The payload the structured view was last tried with, and whether it built.
    std::optional<std::pair<conversations::MessageKind, QByteArray>> m_structuredTried;
    QWidget *m_structured = nullptr;

    QWidget *m_waiting = nullptr;
    ui::ClampedText *m_waitingText = nullptr;

    QWidget *m_chipsSlot = nullptr;
    rendering::HorizontalScroller *m_chips = nullptr;
    QList<grounding::Citation> m_citations;

    QWidget *m_notes = nullptr;
    QStringList m_noteTexts;
    SymbolNote *m_outputLimit = nullptr;
    SymbolNote *m_stopped = nullptr;

    QWidget *m_errorSlot = nullptr;
    MessageErrorCard *m_error = nullptr;
    std::optional<AIErrorSummary> m_errorShown;

    MessageActionRow *m_actions = nullptr;
};

} // namespace ai::panel
