/*
 * Keeps one content widget that fits the message's role and passes each new message on to it.
 * build creates that widget and wires its signals, refresh fills it with the current values, and
 * setMessage calls build again only when the new role needs another kind of widget. Requests from
 * the content are forwarded as signals or, for sources and markers, resolved here against the
 * message's citations and the pack.
 */
#include "ai/panel/AIMessageView.h"

#include "ai/panel/AssistantCard.h"
#include "ai/panel/DisclosureGroup.h"
#include "ai/panel/MessageActionRow.h"
#include "ai/panel/NoticeRow.h"
#include "ai/panel/SentInspector.h"
#include "ai/panel/UserBubble.h"

#include <QBoxLayout>

namespace ai::panel {

using conversations::AIMessage;

namespace {

// Groups roles by the widget that draws them. Assistant and system share Card, so a change between
// those two keeps the existing card and what was opened in it.
enum class Drawing { Notice, Bubble, Card };

Drawing drawing(AIRole role)
{
    switch (role) {
    case AIRole::notice:
        return Drawing::Notice;
    case AIRole::user:
        return Drawing::Bubble;
    case AIRole::assistant:
    case AIRole::system:
        break;
    }
    return Drawing::Card;
}

} // namespace

// The layout must exist before build, which adds the content to it, and build must come before
// refresh, which fills whichever widget was made.
AIMessageView::AIMessageView(AIMessage message, std::optional<grounding::SourcePack> pack,
    std::optional<QString> reasoningPreview, MessageBodies bodies, QWidget *parent)
    : QWidget(parent), m_message(std::move(message)), m_pack(std::move(pack)),
      m_reasoningPreview(std::move(reasoningPreview)), m_bodies(std::move(bodies))
{
    setObjectName(QStringLiteral("ai-message"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
    refresh();
}

void AIMessageView::setMessage(
    AIMessage message, std::optional<grounding::SourcePack> pack, std::optional<QString> reasoningPreview)
{
    m_message = std::move(message);
    m_pack = std::move(pack);
    m_reasoningPreview = std::move(reasoningPreview);
    // The list keeps one view per message id; a role never changes under it, but a view handed
    // another message is drawn for that one.
    if (drawing(m_message.role) != drawing(m_builtFor))
        build();
    refresh();
}

void AIMessageView::build()
{
    // Null on the first call. Later, deleting the old widget also drops its connections and its
    // place in the layout. The three typed pointers may point at that same widget, so they are
    // cleared before one is set again; the rest of the class relies on at most one being non-null.
    delete m_content;
    m_card = nullptr;
    m_bubble = nullptr;
    m_notice = nullptr;
    m_builtFor = m_message.role;
    switch (m_message.role) {
    case AIRole::notice:
        m_notice = new NoticeRow(this);
        m_content = m_notice;
        break;
    case AIRole::user:
        m_bubble = new UserBubble(this);
        connect(m_bubble, &UserBubble::sourcesRequested, this, &AIMessageView::showSent);
        m_content = m_bubble;
        break;
    case AIRole::assistant:
    case AIRole::system:
        m_card = new AssistantCard(m_bodies, this);
        connect(m_card, &AssistantCard::citationChosen, this, &AIMessageView::citationOpenRequested);
        connect(m_card, &AssistantCard::markerChosen, this, &AIMessageView::openMarker);
        // The lambdas here read m_message when the click comes, not when the card is built, so
        // after many setMessage calls on the same card they still send the current id, connection
        // and text.
        connect(m_card, &AssistantCard::editConnectionRequested, this,
            [this] { Q_EMIT editConnectionRequested(m_message.connectionID); });
        MessageActionRow *actions = m_card->actions();
        connect(
            actions, &MessageActionRow::saveToNotesRequested, this, [this] { Q_EMIT saveToNotesRequested(m_message); });
        connect(actions, &MessageActionRow::retryRequested, this, [this] { Q_EMIT retryRequested(m_message.id); });
        connect(
            actions, &MessageActionRow::continueRequested, this, [this] { Q_EMIT continueRequested(m_message.id); });
        m_content = m_card;
        break;
    }
    layout()->addWidget(m_content);
}

void AIMessageView::refresh()
{
    if (m_notice)
        m_notice->setText(m_message.text);
    else if (m_bubble)
        m_bubble->update(m_message.text, m_pack);
    else if (m_card)
        m_card->update(m_message, m_reasoningPreview);
}

bool AIMessageView::showsThinking() const
{
    // False for a question or a notice, which have no card.
    return m_card && m_card->reasoning()->isExpanded();
}

bool AIMessageView::copied() const
{
    return m_card && m_card->actions()->hasCopied();
}

void AIMessageView::showSent()
{
    // m_sent is a QPointer and becomes null when the sheet is destroyed, so a second request while
    // the sheet still exists does nothing. Nor does a message without a pack, or with a pack that
    // has no chunks.
    if (m_sent || !m_pack || m_pack->chunks.isEmpty())
        return;
    m_sent = new SentInspector(m_message, m_pack, window());
    m_sent->open();
}

void AIMessageView::openMarker(const QString &marker)
{
    // The message's own citations come first because they carry their own strength; the pack is
    // asked only when none has this marker. If two citations share a marker, the first one wins.
    for (const grounding::Citation &citation : std::as_const(m_message.citations)) {
        if (citation.marker == marker) {
            Q_EMIT citationOpenRequested(citation);
            return;
        }
    }
    if (!m_pack)
        return;
    const std::optional<grounding::SourceChunk> chunk = m_pack->chunk(marker);
    if (!chunk)
        return;
    // The chunk supplies only the ref. The strength is Unchecked because nothing here compares the
    // answer with the source.
    grounding::Citation citation;
    citation.marker = marker;
    citation.ref = chunk->ref;
    citation.strength = grounding::CitationStrength::Unchecked;
    citation.native = false;
    Q_EMIT citationOpenRequested(citation);
}

} // namespace ai::panel
