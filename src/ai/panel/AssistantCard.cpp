/*
 * Builds one message card as a fixed column of sections and then brings it up to date from
 * successive snapshots of the message. The constructor creates the sections once, in display
 * order, with most of them hidden; update() passes each snapshot to helpers that compare it with
 * what is already shown. Sections with variable content live in slots, so their widgets can be
 * deleted and rebuilt without losing their place in the column. The body is the most involved:
 * updateBody() picks a form, structuredBody() builds or reuses an embedded view, and showBody()
 * alone swaps the widget and keeps the related pointers in step.
 */
#include "ai/panel/AssistantCard.h"

#include "ai/grounding/SourceLabels.h"
#include "ai/panel/CitationChip.h"
#include "ai/panel/DisclosureGroup.h"
#include "ai/panel/MessageActionRow.h"
#include "ai/panel/MessageButton.h"
#include "ai/panel/MessageErrorCard.h"
#include "ai/panel/MessageTexts.h"
#include "ai/panel/SymbolNote.h"
#include "rendering/views/AIMarkdownView.h"
#include "rendering/views/HorizontalScroller.h"
#include "ui/ExternalUrlOpener.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/BrowsingWidgets.h"
#include "ui/views/ClampedText.h"
#include "ui/views/SymbolView.h"

#include <QBoxLayout>

namespace ai::panel {

using conversations::AIMessage;
using conversations::MessageKind;
using grounding::GroundingBadge;
using ui::NamedColor;
using ui::TextStyle;
using ui::VarnelTheme;

namespace {

QFont badgeFont()
{
    // Shared by the badge, its symbol's size and the reasoning title, so the three stay matched.
    return VarnelTheme::font(13, QFont::DemiBold);
}

QString badgeSymbol(GroundingBadge badge)
{
    switch (badge) {
    case GroundingBadge::CourseMaterial:
        return QStringLiteral("book.closed.fill");
    case GroundingBadge::AttachedNoCitations:
        return QStringLiteral("exclamationmark.triangle");
    case GroundingBadge::GeneralKnowledge:
        return QStringLiteral("globe");
    }
    return QStringLiteral("globe");
}

NamedColor badgeColor(GroundingBadge badge)
{
    // Only the answer that had material attached but cites none of it gets the warning colour; the
    // other badges share the accent colour.
    return badge == GroundingBadge::AttachedNoCitations ? NamedColor::VWarningText : NamedColor::VAccentText;
}

// A container for one section whose content is replaced as a whole.
QWidget *makeSlot(const QString &name, QWidget *parent, QVBoxLayout **layout)
{
    auto *slot = new QWidget(parent);
    slot->setObjectName(name);
    *layout = new QVBoxLayout(slot);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(0);
    return slot;
}

} // namespace

// The order of the build calls is the order on screen. The sections hold no message data until the
// first update().
AssistantCard::AssistantCard(MessageBodies bodies, QWidget *parent)
    : ui::RoundedSurface(NamedColor::VSurface, 18, parent), m_bodies(std::move(bodies)), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("ai-message-card"));
    setBorder(NamedColor::VControlBorder);
    m_column->setContentsMargins(14, 14, 14, 14);
    m_column->setSpacing(10);
    buildHeader(m_column);
    buildReasoning(m_column);
    // The slot is added now, while empty, so that whichever body comes later appears between the
    // reasoning and the waiting line.
    m_bodySlot = makeSlot(QStringLiteral("ai-message-body"), this, &m_bodyLayout);
    m_bodySlot->setVisible(false);
    m_column->addWidget(m_bodySlot);
    buildWaiting(m_column);
    buildEndLines(m_column);
    m_actions = new MessageActionRow(this);
    m_column->addWidget(m_actions);
}

void AssistantCard::buildHeader(QVBoxLayout *column)
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("ai-message-header"));
    auto *header = new QVBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(3);
    auto *badge = new QHBoxLayout;
    badge->setSpacing(6);
    // The symbol is sized from the badge font, 2 less than its line height: a height of 18 gives a
    // symbol of 16.
    m_badgeSymbol = new ui::SymbolView(
        QStringLiteral("globe"), QFontMetrics(badgeFont()).height() - 2, NamedColor::VAccentText, m_header);
    badge->addWidget(m_badgeSymbol, 0, Qt::AlignVCenter);
    m_kind = ui::makeText({}, badgeFont(), NamedColor::VAccentText, 0, m_header);
    m_kind->setObjectName(QStringLiteral("ai-message-kind"));
    badge->addWidget(m_kind, 1, Qt::AlignVCenter);
    header->addLayout(badge);
    m_warning = ui::makeText(texts::generalKnowledgeWarning(), VarnelTheme::font(TextStyle::Caption2),
        NamedColor::VInkSecondary, 0, m_header);
    m_warning->setObjectName(QStringLiteral("ai-message-warning"));
    header->addWidget(m_warning);
    m_connection = ui::makeText({}, VarnelTheme::font(TextStyle::Caption2), NamedColor::VInkTertiaryText, 0, m_header);
    m_connection->setObjectName(QStringLiteral("ai-message-connection"));
    header->addWidget(m_connection);
    column->addWidget(m_header);
}

void AssistantCard::buildReasoning(QVBoxLayout *column)
{
    // Created without a parent because it is handed to the disclosure group as its content. The
    // pointer is kept so that update() can change the text without rebuilding the group, which
    // would lose its open or closed state.
    m_reasoningText = ui::makeText({}, VarnelTheme::font(TextStyle::Caption), NamedColor::VInkTertiaryText, 0, nullptr);
    m_reasoningText->setObjectName(QStringLiteral("ai-reasoning-text"));
    m_reasoning = new DisclosureGroup(
        QStringLiteral("brain"), texts::thinking(), badgeFont(), NamedColor::VInkSecondary, m_reasoningText, this);
    m_reasoning->setObjectName(QStringLiteral("ai-reasoning"));
    m_reasoning->setHint(texts::reasoningHint());
    m_reasoning->setVisible(false);
    column->addWidget(m_reasoning);
}

void AssistantCard::buildWaiting(QVBoxLayout *column)
{
    m_waiting = new QWidget(this);
    m_waiting->setObjectName(QStringLiteral("ai-waiting"));
    auto *row = new QHBoxLayout(m_waiting);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new ui::ActivityIndicator(NamedColor::VInkSecondary, 16, m_waiting), 0, Qt::AlignVCenter);
    m_waitingText = ui::makeText({}, VarnelTheme::font(TextStyle::Footnote), NamedColor::VInkSecondary, 0, m_waiting);
    row->addWidget(m_waitingText, 1, Qt::AlignVCenter);
    m_waiting->setVisible(false);
    column->addWidget(m_waiting);
}

void AssistantCard::buildEndLines(QVBoxLayout *column)
{
    QVBoxLayout *chipsLayout = nullptr;
    m_chipsSlot = makeSlot(QStringLiteral("ai-citations"), this, &chipsLayout);
    m_chipsSlot->setVisible(false);
    column->addWidget(m_chipsSlot);

    QVBoxLayout *notesLayout = nullptr;
    m_notes = makeSlot(QStringLiteral("ai-notes"), this, &notesLayout);
    // Replaces the zero spacing set by makeSlot(), since this slot can hold several notes at once.
    notesLayout->setSpacing(3);
    m_notes->setVisible(false);
    column->addWidget(m_notes);

    const QFont caption = VarnelTheme::font(TextStyle::Caption);
    // This note and the next have fixed texts, so they are built once and update() only switches
    // their visibility.
    m_outputLimit = new SymbolNote(
        QStringLiteral("scissors"), texts::outputLimitReached(), caption, NamedColor::VWarningText, this);
    m_outputLimit->setObjectName(QStringLiteral("ai-output-limit"));
    m_outputLimit->setVisible(false);
    column->addWidget(m_outputLimit);
    m_stopped
        = new SymbolNote(QStringLiteral("stop.circle"), texts::stopped(), caption, NamedColor::VInkSecondary, this);
    m_stopped->setObjectName(QStringLiteral("ai-stopped"));
    m_stopped->setVisible(false);
    column->addWidget(m_stopped);

    QVBoxLayout *errorLayout = nullptr;
    m_errorSlot = makeSlot(QStringLiteral("ai-error"), this, &errorLayout);
    m_errorSlot->setVisible(false);
    column->addWidget(m_errorSlot);
}

// Practice sets and flashcards are named by their kind, and a summary only when it belongs to a
// job. Chats, notices and summaries without a job fall through to the grounding badge's label.
QString AssistantCard::kindLabel(const AIMessage &message)
{
    switch (message.kind.kind()) {
    case MessageKind::Case::PracticeSet:
        return texts::practiceLabel();
    case MessageKind::Case::Flashcards:
        return texts::flashcardsLabel();
    case MessageKind::Case::Summary:
        if (message.kind.jobID()) {
            // The first note of a deck summary is its coverage line.
            const bool partial = !message.adaptationNotes.isEmpty()
                && (message.adaptationNotes.first().contains(QStringLiteral("failed"))
                    || message.adaptationNotes.first().contains(QStringLiteral("not yet")));
            return partial ? texts::partialSummaryLabel() : texts::deckSummaryLabel();
        }
        break;
    case MessageKind::Case::Chat:
    case MessageKind::Case::Notice:
        break;
    }
    return grounding::groundingBadgeLabel(message.grounding);
}

QString AssistantCard::connectionLine(const AIMessage &message)
{
    QStringList parts;
    if (message.connectionName)
        parts.append(*message.connectionName);
    // The model the server reported wins over the one requested. With the name "Home" and the
    // model "m1" the line reads "Home · m1"; with only one of them there is no separator.
    if (const std::optional<QString> &model = message.serverModel ? message.serverModel : message.requestedModel)
        parts.append(*model);
    return parts.join(QStringLiteral(" \u00b7 "));
}

bool AssistantCard::isOpenableLink(const QUrl &url)
{
    // The scheme is an allow list, so mailto, file and the empty scheme of a relative link are
    // refused. The host test also refuses an address such as "https:page".
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty();
}

void AssistantCard::update(const AIMessage &message, const std::optional<QString> &reasoningPreview)
{
    // Decided once and used for both the reasoning and the action row, so the two change over in
    // the same update.
    const bool inFlight = conversations::isInFlight(message.state);
    updateHeader(message);

    // A preview that is still passed in after the answer has ended is ignored. The old text stays
    // in the hidden label and is overwritten before the section shows again.
    const bool showsReasoning = reasoningPreview.has_value() && inFlight;
    if (showsReasoning)
        m_reasoningText->setText(*reasoningPreview);
    m_reasoning->setVisible(showsReasoning);

    updateBody(message);

    // Tests the Sending state alone, not inFlight, so the line goes away once the message moves to
    // any other state.
    const bool waiting = message.state == conversations::AIMessageState::Sending;
    if (waiting)
        m_waitingText->setText(texts::waitingFor(message.connectionName));
    m_waiting->setVisible(waiting);

    updateCitations(message);
    updateNotes(message);
    m_outputLimit->setVisible(message.state == conversations::AIMessageState::Truncated);
    m_stopped->setVisible(message.state == conversations::AIMessageState::StoppedByUser);
    updateError(message);

    // The row takes the text, state and usage only once they are settled. While it is hidden it
    // may hold older values, so it must be updated before it is shown.
    if (!inFlight)
        m_actions->update(message.text, message.state, message.usage);
    m_actions->setVisible(!inFlight);
}

void AssistantCard::updateHeader(const AIMessage &message)
{
    // Every streamed delta passes here: only a real change repaints.
    const NamedColor color = badgeColor(message.grounding);
    m_badgeSymbol->setSymbol(badgeSymbol(message.grounding));
    // The symbol and the label start in the same colour and change together, so testing the
    // symbol's colour is enough for both.
    if (m_badgeSymbol->color() != color) {
        m_badgeSymbol->setColor(color);
        m_kind->setColor(color);
    }
    m_kind->setText(kindLabel(message));
    const bool warns
        = message.grounding == GroundingBadge::AttachedNoCitations && !conversations::isInFlight(message.state);
    m_warning->setVisible(warns);
    m_connection->setText(connectionLine(message));
    // The header is read as one phrase made of the parts in use, for example "label, warning,
    // connection". It is built from the labels' texts, so it must come after they are set.
    QStringList spoken {m_kind->text()};
    if (warns)
        spoken.append(m_warning->text());
    if (!m_connection->text().isEmpty())
        spoken.append(m_connection->text());
    const QString name = spoken.join(QStringLiteral(", "));
    if (m_header->accessibleName() != name)
        m_header->setAccessibleName(name);
}

// Chooses the body in order of preference: the embedded view, nothing for an empty text, a
// placeholder while a structured answer is still streaming, and otherwise Markdown. A flashcard
// message with text but no payload therefore shows the placeholder in flight and its plain text
// once it has ended.
void AssistantCard::updateBody(const AIMessage &message)
{
    const MessageKind::Case kind = message.kind.kind();
    const bool structuredKind = kind == MessageKind::Case::PracticeSet || kind == MessageKind::Case::Flashcards;
    if (structuredKind && message.structured) {
        // A null view means that this payload could not be shown as a structured body, so the
        // choice goes on with the message's text.
        if (QWidget *view = structuredBody(message)) {
            showBody(Body::Structured, view);
            return;
        }
    }
    if (message.text.isEmpty()) {
        showBody(Body::Nothing, nullptr);
    } else if (structuredKind && conversations::isInFlight(message.state)) {
        // The label is built only on entering this form; otherwise each delta would replace it
        // with an identical one.
        if (m_body != Body::Preparing) {
            auto *preparing = ui::makeText(texts::preparingQuestions(), VarnelTheme::font(TextStyle::Footnote),
                NamedColor::VInkSecondary, 0, nullptr);
            preparing->setObjectName(QStringLiteral("ai-preparing"));
            showBody(Body::Preparing, preparing);
        }
    } else {
        // The view is kept across deltas and only its text is set, which lets it reuse the blocks
        // that did not change.
        if (m_body != Body::Markdown) {
            auto *markdown = new rendering::AIMarkdownView;
            markdown->setLinkOpener([](const QUrl &url) {
                if (isOpenableLink(url))
                    ui::openExternalUrl(url);
            });
            showBody(Body::Markdown, markdown);
            // Must follow showBody(), which clears m_markdown on every swap. Set earlier, it would
            // be null at the setText() call below.
            m_markdown = markdown;
        }
        m_markdown->setText(message.text);
    }
}

// Returns the view for the message's payload, or null when none can be built. The caller must have
// checked that message.structured has a value, and must pass a non-null result to showBody(),
// which gives the view its place.
QWidget *AssistantCard::structuredBody(const AIMessage &message)
{
    const std::pair<MessageKind, QByteArray> payload {message.kind, *message.structured};
    // The remembered result may be null. A payload that failed is thus not tried again on each
    // update, and a working view keeps whatever the learner has done in it.
    if (m_structuredTried && *m_structuredTried == payload)
        return m_structured;
    m_structuredTried = payload;
    const MessageBodies::Factory &factory
        = message.kind.kind() == MessageKind::Case::PracticeSet ? m_bodies.practiceSet : m_bodies.flashcards;
    // Without a factory for the kind the result is null, and the answer is shown as text. Markers
    // chosen inside the view leave through the card's own signal.
    QWidget *view
        = factory ? factory(message, [this](const QString &marker) { Q_EMIT markerChosen(marker); }) : nullptr;
    // The earlier view goes with the body it was part of.
    if (m_structured && m_bodyWidget != m_structured)
        delete m_structured;
    // Set before showBody() runs. When one structured view replaces another, showBody() then sees
    // that the outgoing widget is no longer m_structured and keeps the new payload on record.
    m_structured = view;
    return view;
}

// The only place that replaces the body. It deletes the previous widget, so pointers obtained from
// markdown() do not outlive a change of form.
void AssistantCard::showBody(Body body, QWidget *widget)
{
    if (body == m_body && widget == m_bodyWidget)
        return;
    if (m_bodyWidget) {
        m_bodyLayout->removeWidget(m_bodyWidget);
        // True when the view in use gives way to another form. Its record is cleared too, or
        // structuredBody() would answer the same payload with null instead of building it again.
        if (m_bodyWidget == m_structured && widget != m_structured) {
            // A later payload is tried afresh.
            m_structured = nullptr;
            m_structuredTried.reset();
        }
        delete m_bodyWidget;
    }
    m_markdown = nullptr;
    m_body = body;
    m_bodyWidget = widget;
    if (widget)
        m_bodyLayout->addWidget(widget);
    m_bodySlot->setVisible(widget != nullptr);
}

void AssistantCard::updateCitations(const AIMessage &message)
{
    QWidget *slot = m_chipsSlot;
    // The list alone is not enough: the row must exist exactly when there are citations. A first
    // update without citations returns here and leaves the slot hidden.
    if (message.citations == m_citations && (m_chips != nullptr) == !m_citations.isEmpty())
        return;
    m_citations = message.citations;
    delete m_chips;
    // Cleared because the new list may be empty, in which case nothing below assigns the pointer
    // again.
    m_chips = nullptr;
    if (!m_citations.isEmpty()) {
        auto *row = new QWidget;
        auto *chips = new QHBoxLayout(row);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(6);
        for (const grounding::Citation &citation : std::as_const(m_citations)) {
            auto *chip = new CitationChip(citation, row);
            // The citation is read from the chip at the click, so the handler needs no copy of its
            // own.
            connect(chip, &CitationChip::clicked, this, [this, chip] { Q_EMIT citationChosen(chip->citation()); });
            chips->addWidget(chip, 0, Qt::AlignVCenter);
        }
        // Takes up the spare width, so a few chips stay together on the left.
        chips->addStretch(1);
        m_chips = new rendering::HorizontalScroller(row, Qt::AlignLeft | Qt::AlignVCenter, slot);
        m_chips->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        slot->layout()->addWidget(m_chips);
    }
    slot->setVisible(m_chips != nullptr);
}

void AssistantCard::updateNotes(const AIMessage &message)
{
    QStringList notes = message.adaptationNotes;
    // The count of removed references comes last, after the message's own notes, and zero adds no
    // line.
    if (message.removedCitationCount >= 1)
        notes.append(texts::removedReferences(message.removedCitationCount));
    // isHidden() reads the slot's own flag. isVisible() would also be false while the card or its
    // window is hidden, and would force needless rebuilds.
    if (notes == m_noteTexts && m_notes->isHidden() == notes.isEmpty())
        return;
    m_noteTexts = notes;
    // Deleting a label also takes it out of the layout. Only direct children are listed, because
    // each one deletes its own children.
    qDeleteAll(m_notes->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    for (const QString &note : std::as_const(notes)) {
        auto *label = new SymbolNote(QStringLiteral("info.circle"), note, VarnelTheme::font(TextStyle::Caption),
            NamedColor::VInkSecondary, m_notes);
        label->setObjectName(QStringLiteral("ai-note"));
        m_notes->layout()->addWidget(label);
    }
    m_notes->setVisible(!notes.isEmpty());
}

void AssistantCard::updateError(const AIMessage &message)
{
    QWidget *slot = m_errorSlot;
    // An error is held back while the message is in flight, so a retry that reuses the message
    // drops the old error card at once.
    const std::optional<AIErrorSummary> shown = conversations::isInFlight(message.state) ? std::nullopt : message.error;
    // As with the citations, both the value and the presence of the widget must match before the
    // rebuild is skipped.
    if (shown == m_errorShown && (m_error != nullptr) == shown.has_value())
        return;
    m_errorShown = shown;
    delete m_error;
    m_error = nullptr;
    if (shown) {
        m_error = new MessageErrorCard(*shown, slot);
        connect(m_error, &MessageErrorCard::editConnectionRequested, this, &AssistantCard::editConnectionRequested);
        slot->layout()->addWidget(m_error);
    }
    slot->setVisible(m_error != nullptr);
}

} // namespace ai::panel
