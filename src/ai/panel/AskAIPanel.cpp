/*
 * Builds the widget tree once, wires it to the study context, stores and reachability monitor, and
 * from then on redraws by pulling. Most changes end in a refresh function that reads the current
 * state anew and hands whole state values to the header, tray, quick actions and composer, while a
 * changed message updates just its own row. Handlers share view-state members such as
 * m_consentNeed, m_errorText and m_toast, so they set these first and refresh afterwards. Layout,
 * connections and first refresh must run in that order, because the later steps dereference
 * widgets made in the first. resetViewState() empties the view state and startUp() fills the parts
 * that depend on the component.
 */
#include "ai/panel/AskAIPanel.h"

#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/grounding/StudyGrounding.h"
#include "ai/panel/AIComposer.h"
#include "ai/panel/AIReachability.h"
#include "ai/panel/AskAIPanelTexts.h"
#include "ai/panel/ConsentCard.h"
#include "ai/panel/DeckSummaries.h"
#include "ai/panel/MessageList.h"
#include "ai/panel/NoConnectionCard.h"
#include "ai/panel/PageRangeSheet.h"
#include "ai/panel/PanelButton.h"
#include "ai/panel/PanelFocusOrder.h"
#include "ai/panel/PanelHeader.h"
#include "ai/panel/QuickActionsRow.h"
#include "ai/panel/SourceTray.h"
#include "ai/panel/ToastRow.h"
#include "ai/services/AIServices.h"
#include "ui/VarnelTheme.h"
#include "ui/views/ActivityIndicator.h"
#include "ui/views/ClampedText.h"
#include "ui/views/InlineNotice.h"
#include "ui/views/SchemeBackground.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMenu>
#include <QScrollArea>
#include <QSettings>
#include <QShowEvent>
#include <QStackedWidget>

namespace ai::panel {

using conversations::AIConversationStore;
using grounding::SourceAttachment;
using ui::NamedColor;

namespace {

QWidget *divider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    ui::fillWithSchemeColor(line, NamedColor::VDivider);
    return line;
}

} // namespace

// m_study, m_learningStore and m_services are read from m_inputs because the parameter has already
// been moved from. This works only while m_inputs is declared before them in the class, since
// members initialise in declaration order. The shared monitor is created here only if the caller
// passed none.
AskAIPanel::AskAIPanel(Inputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs)), m_study(m_inputs.study), m_learningStore(m_inputs.learningStore),
      m_services(m_inputs.services),
      m_reachability(m_inputs.reachability ? m_inputs.reachability : &AIReachability::shared())
{
    setObjectName(QStringLiteral("ask-ai-panel"));
    setAccessibleName(panelTexts::askAI());
    ui::fillWithSchemeColor(this, NamedColor::VCanvas);
    buildLayout(bool(m_inputs.onClose));
    connectStores();
    refresh();
}

AskAIPanel::~AskAIPanel() = default;

bool AskAIPanel::focusNextPrevChild(bool next)
{
    // The stops are collected on each key press, so cards and rows made since the last one are
    // included. widget(1) is the scroll area of the no-connection card, the second page added in
    // buildLayout().
    const QList<QWidget *> stops = focusStops(
        {{m_header}, {m_body->widget(1)}, {m_list, m_list->widget()}, {m_toastRow}, {m_tray}, {m_quick}, {m_composer}});
    if (moveFocus(stops, next ? FocusDirection::Next : FocusDirection::Previous, this))
        return true;
    // When moveFocus() reports no move, Qt's own walk takes over, which lets the focus leave the
    // panel.
    return QWidget::focusNextPrevChild(next);
}

void AskAIPanel::buildLayout(bool closable)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new PanelHeader(closable, this);
    ui::fillWithSchemeColor(m_header, NamedColor::VSurface);
    column->addWidget(m_header);
    column->addWidget(divider(this));

    // The page order is a contract: index 0 is the conversation and index 1 the no-connection
    // card. refresh() and focusNextPrevChild() use these numbers, so the two addWidget() calls
    // below must keep their order.
    m_body = new QStackedWidget(this);
    column->addWidget(m_body, 1);

    auto *conversation = new QWidget(m_body);
    conversation->setObjectName(QStringLiteral("ai-conversation-area"));
    auto *conversationColumn = new QVBoxLayout(conversation);
    conversationColumn->setContentsMargins(0, 0, 0, 0);
    conversationColumn->setSpacing(0);
    m_list = new MessageList(m_inputs.extensions.bodies, conversation);
    conversationColumn->addWidget(m_list, 1);
    conversationColumn->addWidget(divider(conversation));

    auto *bottom = new QWidget(conversation);
    bottom->setObjectName(QStringLiteral("ai-bottom-area"));
    ui::fillWithSchemeColor(bottom, NamedColor::VSurface);
    auto *bottomColumn = new QVBoxLayout(bottom);
    bottomColumn->setContentsMargins(12, 12, 12, 12);
    bottomColumn->setSpacing(0);
    m_composer = new AIComposer(bottom);
    // The toast and the progress of a page being read share the first row.
    m_notes = new QWidget;
    auto *notesColumn = new QVBoxLayout(m_notes);
    notesColumn->setContentsMargins(0, 0, 0, 0);
    notesColumn->setSpacing(8);
    m_toastRow = new ToastRow(m_notes);
    m_toastRow->hide();
    notesColumn->addWidget(m_toastRow);
    m_readingRow = new QWidget(m_notes);
    m_readingRow->setObjectName(QStringLiteral("ai-reading"));
    auto *readingLine = new QHBoxLayout(m_readingRow);
    readingLine->setContentsMargins(0, 0, 0, 0);
    readingLine->setSpacing(8);
    readingLine->addWidget(new ui::ActivityIndicator(NamedColor::VAccentText, 16, m_readingRow));
    m_readingText = new ui::ClampedText(QString(), m_readingRow);
    m_readingText->setFont(ui::VarnelTheme::font(ui::TextStyle::Footnote));
    m_readingText->setColor(NamedColor::VInkSecondary);
    readingLine->addWidget(m_readingText, 1);
    m_readingRow->hide();
    notesColumn->addWidget(m_readingRow);
    // An explicitly hidden widget stays hidden when its parent is shown, so the row takes no space
    // until showToast() or refreshBottom() reveals it.
    m_notes->hide();
    // The tray, like m_notes and the quick actions, starts without a parent and gets its place
    // through setTopRows() below. Showing one of them before that would open it as a window of its
    // own.
    m_tray = new SourceTray;
    m_quick = new QuickActionsRow;
    PanelButton::Look look;
    look.symbolPoints = 14;
    look.color = NamedColor::VAccentText;
    look.capsule = NamedColor::VAccentSoft;
    look.horizontalPadding = 12;
    look.minimumHeight = 36;
    m_addSource = new PanelButton(
        QStringLiteral("plus"), panelTexts::addSource(), ui::VarnelTheme::font(14, QFont::DemiBold), look);
    m_addSource->setObjectName(QStringLiteral("ai-add-source"));
    m_sourceMenu = new QMenu(this);
    m_sourceMenu->setObjectName(QStringLiteral("ai-add-source-items"));
    // The menu is filled on each click, so its items match the state of that moment. The offset
    // (0, height) puts it under the button's lower left corner, and popup() returns at once
    // instead of running a nested event loop.
    connect(m_addSource, &QAbstractButton::clicked, this, [this] {
        fillSourceMenu();
        m_sourceMenu->popup(m_addSource->mapToGlobal(QPoint(0, m_addSource->height())));
    });
    m_quick->setTrailing(m_addSource);
    m_composer->setTopRows(m_notes, m_tray, m_quick);
    bottomColumn->addWidget(m_composer);
    conversationColumn->addWidget(bottom);
    m_body->addWidget(conversation);

    auto *cardScroll = new QScrollArea(m_body);
    cardScroll->setObjectName(QStringLiteral("ai-no-connection-scroll"));
    cardScroll->setAccessibleName(panelTexts::askAI());
    cardScroll->setFrameShape(QFrame::NoFrame);
    cardScroll->setWidgetResizable(true);
    auto *card = new NoConnectionCard;
    cardScroll->setWidget(card);
    cardScroll->viewport()->setAutoFillBackground(false);
    // This has to come after setWidget(), which switches background filling on for the widget it
    // receives. Set earlier, it would be undone and the card would cover the panel's canvas
    // colour.
    card->setAutoFillBackground(false);
    connect(card, &NoConnectionCard::addRequested, this, &AskAIPanel::openEditorOnNew);
    m_body->addWidget(cardScroll);

    connect(m_header, &PanelHeader::connectionChosen, this, &AskAIPanel::selectConnection);
    connect(m_header, &PanelHeader::connectionsRequested, this, &AskAIPanel::openConnectionsList);
    // m_study is a QPointer and turns null if the study context is destroyed, so it is tested when
    // the signal arrives and not once at connection time.
    connect(m_header, &PanelHeader::newConversationRequested, this, [this] {
        if (m_services && m_study)
            m_services->conversations().newConversation(grounding::scope(*m_study));
    });
    connect(m_header, &PanelHeader::historyRequested, this, &AskAIPanel::openHistory);
    connect(m_header, &PanelHeader::replyLanguageChosen, this, &AskAIPanel::setReplyLanguage);
    connect(m_header, &PanelHeader::deleteRequested, this, [this] {
        if (!m_services || !m_study)
            return;
        AIConversationStore &store = m_services->conversations();
        // With no conversation open, Delete does nothing. Otherwise the old one goes first and an
        // empty one for the same scope follows, so the panel is not left without a conversation.
        if (const auto &current = store.currentConversation()) {
            store.deleteConversation(current->id);
            store.newConversation(grounding::scope(*m_study));
        }
    });
    connect(m_header, &PanelHeader::closeRequested, this, [this] {
        if (m_inputs.onClose)
            m_inputs.onClose();
    });

    connect(m_list, &MessageList::citationOpenRequested, this, &AskAIPanel::openCitation);
    connect(m_list, &MessageList::retryRequested, this, &AskAIPanel::retry);
    connect(m_list, &MessageList::continueRequested, this, &AskAIPanel::continueAnswer);
    connect(m_list, &MessageList::saveToNotesRequested, this, &AskAIPanel::saveToNotes);
    connect(m_list, &MessageList::editConnectionRequested, this, &AskAIPanel::editConnection);

    // A typed question carries no display text and no attachments of its own. The first flag,
    // true, adds the tray's current sources, and the second, false, says the question is not
    // limited to given sources.
    connect(m_composer, &AIComposer::sendRequested, this,
        [this] { submit(conversations::AITask::chat(), std::nullopt, {}, true, false); });
    // Stopping only asks the store to cancel. The panel changes none of its own state here and
    // waits for the store's signals to redraw.
    connect(m_composer, &AIComposer::stopRequested, this, [this] {
        if (m_services)
            m_services->conversations().cancelStreamTask();
    });
    connect(m_composer, &AIComposer::tierChosen, this, &AskAIPanel::setTier);
    connect(m_toastRow, &ToastRow::undoRequested, this, &AskAIPanel::undoSave);
    connect(m_tray, &SourceTray::removeRequested, this, &AskAIPanel::removeAttachment);
    connect(m_tray, &SourceTray::pinToggled, this, &AskAIPanel::togglePinnedPage);
    connect(m_quick, &QuickActionsRow::requested, this, &AskAIPanel::quickAction);
    connect(m_quick, &QuickActionsRow::explainFigureRequested, this, &AskAIPanel::explainFigure);
    connect(m_quick, &QuickActionsRow::rangeRequested, this, &AskAIPanel::openPageRange);
    connect(m_quick, &QuickActionsRow::deckPlanRequested, this, &AskAIPanel::openDeckPlan);

    setTabOrder(m_header, m_list);
}

void AskAIPanel::connectStores()
{
    // isOnlineChanged is used and not reported, because the route polling reports every 5000 ms by
    // default and each report would redraw the bottom area for nothing.
    connect(m_reachability, &AIReachability::isOnlineChanged, this, &AskAIPanel::refreshBottom);
    if (m_study) {
        // The old component's state is dropped even while the panel is hidden, but startUp() is
        // then left to showEvent(), so a hidden panel opens no conversation.
        connect(m_study, &study::AIStudyContext::componentChanged, this, [this] {
            resetViewState();
            if (isVisible())
                startUp();
        });
        // The list compiles only because these four signals have the same signature. A signal with
        // other parameters needs a connect() of its own.
        for (auto signal : {&study::AIStudyContext::currentPageChanged, &study::AIStudyContext::pageCountChanged,
                 &study::AIStudyContext::selectionChanged, &study::AIStudyContext::documentChanged})
            connect(m_study, signal, this, &AskAIPanel::refreshBottom);
    }
    // This stands before the services check because summaries are an independent input. A change
    // redraws the bottom as well as the card, since a running summary blocks sending.
    if (m_inputs.extensions.summaries) {
        connect(m_inputs.extensions.summaries, &DeckSummaries::changed, this, [this] {
            refreshCards();
            refreshBottom();
        });
    }
    if (!m_services)
        return;
    AIConnectionStore &connections = m_services->connections();
    // Connection changes need the full refresh, as they can switch the visible page between the
    // conversation and the no-connection card.
    connect(&connections, &AIConnectionStore::connectionsChanged, this, &AskAIPanel::refresh);
    connect(&connections, &AIConnectionStore::defaultConnectionIDChanged, this, &AskAIPanel::refresh);
    AIConversationStore &store = m_services->conversations();
    connect(&store, &AIConversationStore::currentConversationChanged, this, [this] {
        refreshConversation();
        refreshHeader();
        refreshCards();
        refreshBottom();
    });
    // The signal carries only an id, so the message is looked up in the open conversation. An id
    // that belongs to another conversation matches nothing and is ignored.
    connect(&store, &AIConversationStore::messageChanged, this, [this](const QUuid &id) {
        const auto &current = m_services->conversations().currentConversation();
        if (!current)
            return;
        for (const conversations::AIMessage &message : current->messages) {
            if (message.id == id) {
                m_list->updateMessage(message, m_services->conversations().reasoningPreview());
                break;
            }
        }
    });
    // The preview belongs to the message in flight, so only that row is updated. Nothing happens
    // when no answer is running or when its message is not in the open conversation.
    connect(&store, &AIConversationStore::reasoningPreviewChanged, this, [this] {
        const AIConversationStore &store = m_services->conversations();
        if (!store.inFlightMessageID() || !store.currentConversation())
            return;
        for (const conversations::AIMessage &message : store.currentConversation()->messages) {
            if (message.id == *store.inFlightMessageID())
                m_list->updateMessage(message, store.reasoningPreview());
        }
    });
    connect(&store, &AIConversationStore::inFlightMessageIDChanged, this, &AskAIPanel::refreshBottom);
    connect(&store, &AIConversationStore::persistenceErrorChanged, this, &AskAIPanel::refreshNotice);
    connect(m_services, &AIServices::accountKeyChanged, this, &AskAIPanel::refresh);
}

// The connection is looked up on every call and never cached, so an edit in the store shows at the
// next refresh. Callers must handle an empty result, which means no services, or neither a
// selection that still exists nor a default.
std::optional<AIConnection> AskAIPanel::activeConnection() const
{
    if (!m_services)
        return std::nullopt;
    const AIConnectionStore &connections = m_services->connections();
    if (auto selected = connections.connection(m_selectedConnectionID))
        return selected;
    return connections.defaultConnection();
}

QList<SourceAttachment> AskAIPanel::currentAttachments() const
{
    if (!m_study)
        return m_sources.currentAttachments(std::nullopt, false);
    return m_sources.currentAttachments(m_study->currentPage(), m_study->component().isPDF());
}

qint64 AskAIPanel::estimatedTokens() const
{
    if (!m_study)
        return 0;
    // The typed note is passed as a function, so its text is read from the learning store only if
    // the estimate calls for it. Without a learning store it counts as empty text.
    return panel::estimatedTokens(currentAttachments(), PageTexts::of(*m_study),
        [this] { return m_learningStore ? typedNoteOf(*m_study, *m_learningStore) : QString(); });
}

QString AskAIPanel::question() const
{
    return m_composer->question();
}

QString AskAIPanel::replyLanguage()
{
    const QVariant stored = QSettings().value(QLatin1String(replyLanguageKey));
    // A missing key gives an invalid variant, and a stored number would convert to text without
    // complaint, so the type is checked before toString().
    if (stored.typeId() != QMetaType::QString)
        return QString();
    const QString value = stored.toString();
    for (const PanelHeader::LanguageChoice &choice : PanelHeader::languageChoices()) {
        if (choice.value == value)
            return value;
    }
    return QString();
}

void AskAIPanel::setReplyLanguage(const QString &value)
{
    // The write must come before refreshHeader(), which reads the language back through
    // replyLanguage(). A value outside the menu's choices would be stored but read back as empty.
    QSettings().setValue(QLatin1String(replyLanguageKey), value);
    refreshHeader();
}

SendConditions AskAIPanel::sendConditions() const
{
    SendConditions conditions;
    conditions.connection = activeConnection();
    // m_submitting covers the time before the store itself reports busy. It is a count and not a
    // flag, so one of two overlapping sends ending does not unlock the panel.
    conditions.busy = m_submitting > 0 || (m_services && m_services->conversations().isBusy());
    conditions.summaryRunning = m_inputs.extensions.summaries && m_inputs.extensions.summaries->isRunning();
    conditions.online = m_reachability->isOnline();
    return conditions;
}

bool AskAIPanel::canSend() const
{
    return panel::canSend(sendConditions());
}

void AskAIPanel::setTier(AIModelTier tier)
{
    m_tier = tier;
    refreshHeader();
    refreshBottom();
}

void AskAIPanel::setQuestion(const QString &question)
{
    m_composer->setQuestion(question);
}

void AskAIPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them keeps the conversation and page range the learner had.
    if (!event->spontaneous())
        startUp();
}

void AskAIPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Style and palette events can arrive while the constructor is still running, before
    // buildLayout() has made m_list, so the pointer is tested first.
    if (m_list && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)) {
        // A new appearance: the cards draw their own colours, so they are made again.
        m_shownConsent.reset();
        // This rebuilds the consent card only because m_shownConsent was cleared just before. With
        // the same need and connection still recorded there, refreshCards() would keep the old
        // card.
        refreshCards();
    }
}

void AskAIPanel::startUp()
{
    if (!m_study || !m_services) {
        refresh();
        return;
    }
    AIConversationStore &store = m_services->conversations();
    // The conversation is opened first because the resumable summary below is looked up by the
    // open conversation's id. A job that already exists is left alone and not replaced by an
    // offer.
    store.openMostRecent(grounding::scope(*m_study));
    if (DeckSummaries *summaries = m_inputs.extensions.summaries) {
        if (!summaries->job() && store.currentConversation())
            summaries->offerResumable(store.currentConversation()->id);
    }
    // The default is taken only when nothing is selected, so hiding and showing the panel keeps
    // the learner's choice.
    if (!m_selectedConnectionID) {
        if (const auto fallback = m_services->connections().defaultConnection())
            m_selectedConnectionID = fallback->id;
    }
    const qint64 page = m_study->currentPage().value_or(1);
    const qint64 count = m_study->pageCount().value_or(1);
    // The range reaches two pages to each side and is cut at the document's ends: page 10 of 11
    // gives 8 to 11, and page 1 of 40 gives 1 to 3. The upper clamp keeps the 64-bit page numbers
    // within int before the cast.
    m_rangeStart = int(std::clamp<qint64>(page - 2, 1, std::numeric_limits<int>::max()));
    m_rangeEnd = int(std::clamp<qint64>(std::min(page + 2, count), 1, std::numeric_limits<int>::max()));
    refresh();
}

void AskAIPanel::resetViewState()
{
    // This counter and m_saveGeneration only count up here and are not set back to zero, so a
    // number remembered before the switch does not match afterwards.
    ++m_viewGeneration;
    m_composer->setQuestion(QString());
    m_selectedConnectionID.reset();
    m_tier = AIModelTier::everyday;
    m_sources = TraySources();
    m_pendingSubmission.reset();
    m_consentNeed.reset();
    m_errorText.reset();
    m_undo.reset();
    ++m_saveGeneration;
    clearToast();
    // m_sheet is a QPointer, so a sheet that has already been deleted reads as null here.
    if (m_sheet)
        m_sheet->close();
    // The refresh comes last, so that it draws the emptied state and not a mixture of old and new.
    refresh();
}

void AskAIPanel::refresh()
{
    const bool hasConnections = m_services && !m_services->connections().connections().isEmpty();
    // The first connection replaces the card whose button had the focus (and gets it back when the
    // editor closes): the focus moves on to what the panel asks next rather than out of the panel.
    const bool firstConnection = hasConnections && m_body->currentIndex() == 1;
    // firstConnection had to be read before this line, which changes the index it tests. It is
    // false during construction, because a stacked widget starts on its first page, so a new panel
    // does not take the focus.
    m_body->setCurrentIndex(hasConnections ? 0 : 1);
    refreshHeader();
    refreshConversation();
    refreshNotice();
    refreshCards();
    refreshBottom();
    // The focus moves only after refreshCards(), because the consent button it may go to is
    // created there.
    if (firstConnection)
        focusNextQuestion();
}

void AskAIPanel::focusNextQuestion()
{
    // The button is found by name because refreshCards() makes a new card whenever the need
    // changes. isVisibleTo(this) also holds while the panel itself is not on screen, where
    // isVisible() would be false.
    auto *consent = findChild<QWidget *>(QStringLiteral("ai-consent-continue"));
    if (consent && consent->isVisibleTo(this))
        consent->setFocus(Qt::OtherFocusReason);
    else
        m_composer->focusQuestion();
}

void AskAIPanel::refreshHeader()
{
    PanelHeader::State state;
    if (m_services) {
        state.connections = m_services->connections().connections();
        const auto &current = m_services->conversations().currentConversation();
        state.conversationHasMessages = current && !current->messages.isEmpty();
    }
    state.active = activeConnection();
    state.tier = m_tier;
    state.scopeTitle = m_study ? grounding::scope(*m_study).displayTitle() : QString();
    state.replyLanguage = replyLanguage();
    m_header->setState(state);
}

void AskAIPanel::refreshConversation()
{
    const bool isPDF = m_study && m_study->component().isPDF();
    m_list->setHint(panelTexts::hint(isPDF));
    if (!m_services) {
        m_list->setConversation(std::nullopt, {});
        return;
    }
    const AIConversationStore &store = m_services->conversations();
    m_list->setConversation(store.currentConversation(), store.reasoningPreview());
}

void AskAIPanel::refreshNotice()
{
    const std::optional<QString> error
        = m_services ? m_services->conversations().persistenceError() : std::optional<QString>();
    // Errors are compared by their text. Once hidden, an error stays hidden through later
    // refreshes as long as the store reports the same text.
    if (!error || error == m_hiddenStoreError) {
        m_list->setNotice(nullptr);
        return;
    }
    // A different error forgets the hidden one: after hiding A, the arrival of B clears the
    // record, so A would be shown again if it came back.
    m_hiddenStoreError.reset();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("ai-store-notice"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *notice = new ui::InlineNotice(ui::InlineNotice::Kind::Error, panelTexts::unsavedConversations(*error), row);
    layout->addWidget(notice, 1);
    PanelButton::Look look;
    look.horizontalPadding = 6;
    look.minimumHeight = 30;
    auto *hide
        = new PanelButton(QString(), panelTexts::hideNotice(), ui::VarnelTheme::font(14, QFont::DemiBold), look, row);
    hide->setObjectName(QStringLiteral("ai-store-notice-hide"));
    // The error text is copied into the handler, since the row and its button outlive this call
    // and the local optional.
    connect(hide, &QAbstractButton::clicked, this, [this, hidden = *error] {
        m_hiddenStoreError = hidden;
        m_list->setNotice(nullptr);
    });
    layout->addWidget(hide, 0, Qt::AlignTop);
    m_list->setNotice(row);
}

void AskAIPanel::refreshCards()
{
    if (!m_services) {
        m_list->setConsentCard(nullptr);
        m_shownConsent.reset();
        return;
    }
    const AIConnectionStore &connections = m_services->connections();
    // m_consentNeed alone does not decide: visibleNeed() also weighs the active connection, so
    // choosing another connection can change or remove the card without a new answer.
    const auto shown = ConsentCard::visibleNeed(
        m_consentNeed, [&connections](const QUuid &id) { return connections.connection(id); }, activeConnection());
    if (!shown) {
        m_shownConsent.reset();
        m_list->setConsentCard(nullptr);
    } else if (!m_shownConsent
        || !(m_shownConsent->first == shown->need && m_shownConsent->second == shown->connection)) {
        // The pair records what the card was built from. Later calls with an equal pair leave the
        // card in place, which matters because summary and conversation changes also run this
        // function and a new card would lose the keyboard focus.
        m_shownConsent = std::make_pair(shown->need, shown->connection);
        auto *card = new ConsentCard(
            shown->need, shown->connection, m_services->catalogue().preset(shown->connection.presetID));
        // The queued connection handles the answer after the card's signal has returned, since the
        // answer can lead back here and replace the card that sent it. The answer travels as an
        // int because the header only forward-declares ConsentCard and cannot name its nested
        // enum.
        connect(
            card, &ConsentCard::answered, this, [this](ConsentCard::Answer answer) { answerConsent(int(answer)); },
            Qt::QueuedConnection);
        m_list->setConsentCard(card);
    }
    refreshDeckCard();
}

void AskAIPanel::refreshBottom()
{
    // Without a study context the bottom area keeps what it last showed, including the visibility
    // of the notes row.
    if (!m_study)
        return;
    const bool isPDF = m_study->component().isPDF();
    AIComposer::State composer;
    // The conditions are read once and reused below for the quick actions and the page range
    // sheet, so that their send buttons agree with the composer's.
    composer.send = sendConditions();
    composer.componentIsPDF = isPDF;
    composer.errorText = m_errorText;
    composer.tier = m_tier;
    m_composer->setState(composer);

    m_tray->setSources(
        currentAttachments(), m_sources.followsPage, m_sources.pinnedPage.has_value(), estimatedTokens());

    QuickActionsRow::State quick;
    quick.isPDF = isPDF;
    quick.selection = m_study->selection();
    quick.canSend = panel::canSend(composer.send);
    if (m_services) {
        if (const auto &current = m_services->conversations().currentConversation()) {
            // The search runs from the newest message back and stops at the first match. An answer
            // that has no text yet is passed over, so an earlier answer with text still counts.
            for (auto message = current->messages.crbegin(); message != current->messages.crend(); ++message) {
                if (message->role == AIRole::assistant && !message->text.isEmpty()) {
                    quick.hasAnswerWithText = true;
                    break;
                }
            }
        }
    }
    m_quick->setState(quick);

    // The cast gives null both when no sheet is open and when another kind is, so only an open
    // page range sheet is updated.
    if (auto *range = qobject_cast<PageRangeSheet *>(m_sheet.data()))
        range->setCanSend(panel::canSend(composer.send));
    m_readingRow->setVisible(m_reading > 0);
    // Toast and reading progress share this container, so it is visible while either is: with no
    // toast but m_reading at 1 it still shows.
    m_notes->setVisible(m_toast.has_value() || m_reading > 0);
}

// Passing std::nullopt clears the error. The composer receives the text only through
// refreshBottom(), so setting m_errorText alone would not show it.
void AskAIPanel::setError(std::optional<QString> text)
{
    m_errorText = std::move(text);
    refreshBottom();
}

void AskAIPanel::showToast(const QString &text, bool offersUndo)
{
    m_toast = text;
    m_toastRow->present(text, offersUndo);
    // The container is shown directly, as a visible toast row inside a hidden parent would not
    // appear on screen.
    m_notes->show();
}

void AskAIPanel::clearToast()
{
    m_toast.reset();
    m_toastRow->hide();
    // The container stays if a page is still being read; hiding it outright would take the
    // progress row away with the toast.
    m_notes->setVisible(m_reading > 0);
}

} // namespace ai::panel
