// The Ask-AI panel's actions: asking (submit, the send step and its outcome), the consent card's
// answers, the header's connection choice, the message actions, the tray, the source menu and
// the sheets.

#include "ai/panel/AskAIPanel.h"

#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/grounding/StudyGrounding.h"
#include "ai/panel/AIComposer.h"
#include "ai/panel/AskAIPanelTexts.h"
#include "ai/panel/ConsentCard.h"
#include "ai/panel/DeckSummaries.h"
#include "ai/panel/DeckSummaryCard.h"
#include "ai/panel/MessageList.h"
#include "ai/panel/NoteBlock.h"
#include "ai/panel/PageRangeSheet.h"
#include "ai/panel/PageReading.h"
#include "ai/panel/PanelMenus.h"
#include "ai/panel/PanelTexts.h"
#include "ai/panel/PasteCodeSheet.h"
#include "ai/panel/ToastRow.h"
#include "ai/screens/views/AIConnectionEditor.h"
#include "ai/screens/views/ConversationHistoryView.h"
#include "ai/services/AIServices.h"
#include "core/DetachedTasks.h"
#include "ui/views/ClampedText.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QTimer>

namespace ai::panel {

using conversations::AISubmission;
using conversations::AISubmitOutcome;
using conversations::AITask;
using grounding::SourceAttachment;

namespace {

// Separates the kinds that serve a single question from the ones that stay in the tray. submit()
// drops the one-shot kinds once it has collected them, and restoreQuestion() puts back exactly
// these, so both must use the same test. A kind that falls under default, such as Note or
// PageRange, is still attached for the next question.
bool isOneShot(const SourceAttachment &attachment)
{
    switch (attachment.kind()) {
    case SourceAttachment::Kind::Selection:
    case SourceAttachment::Kind::Code:
    case SourceAttachment::Kind::PageImage:
    case SourceAttachment::Kind::AutoSelectPages:
        return true;
    default:
        return false;
    }
}

} // namespace

// Gathers the question, its sources and the connection into one AISubmission, then clears what the
// question used up and hands over to send(). With no active connection the editor opens instead
// and nothing has been touched yet, so the typed question stays in the composer.
void AskAIPanel::submit(AITask task, std::optional<QString> displayText, QList<SourceAttachment> attachments,
    bool includeCurrentSources, bool onlyGivenSources)
{
    const auto connection = activeConnection();
    if (!connection) {
        openEditorOnNew();
        return;
    }
    m_errorText.reset();
    // onlyGivenSources wins over includeCurrentSources. The page range sheet passes true for both
    // and sends just its range, while a pasted error passes true and false with an empty list and
    // sends just the tray.
    QList<SourceAttachment> sources = includeCurrentSources && !onlyGivenSources ? currentAttachments() : QList<SourceAttachment>();
    sources.append(attachments);

    AISubmission submission;
    // Read before the task is moved into the submission below; afterwards its kind could no longer
    // be relied on. Only a chat takes the composer's text, so a quick action leaves a half-typed
    // question where it is.
    const bool isChat = task.kind() == AITask::Case::chat;
    submission.question = isChat ? m_composer->question() : QString();
    submission.task = std::move(task);
    submission.attachments = std::move(sources);
    // The id is fixed at this moment, which lets selectConnection() notice later that a held
    // question belongs to another connection.
    submission.connectionID = connection->id;
    submission.tier = m_tier;
    if (const QString language = replyLanguage(); !language.isEmpty())
        submission.replyLanguage = language;
    submission.sendPagesAsPDF = false;
    submission.displayText = std::move(displayText);

    if (isChat)
        m_composer->setQuestion(QString());
    m_composer->releaseFocus();
    // Must come after the sources were collected above, or the one-shot attachments would be gone
    // before they could be sent. If the question is rejected or its consent declined,
    // restoreQuestion() brings them back from the submission.
    m_sources.extras.removeIf(isOneShot);
    send(std::move(submission));
}

// Serves both a fresh question from submit() and one released by resumePendingSubmission(). The
// note is read here rather than in submit(), so a question that waited for consent carries the
// note as it stands when it really goes out.
void AskAIPanel::send(AISubmission submission)
{
    if (!m_services)
        return;
    // Stays nullopt when no note is attached. With a note attached but no study or learning store
    // to read it from, it becomes an empty string, so the two cases remain distinguishable for the
    // conversation store.
    std::optional<QString> noteText;
    const bool carriesNote = std::any_of(submission.attachments.cbegin(), submission.attachments.cend(),
        [](const SourceAttachment &attachment) { return attachment.kind() == SourceAttachment::Kind::Note; });
    if (carriesNote)
        noteText = m_study && m_learningStore ? typedNoteOf(*m_study, *m_learningStore) : QString();
    // The submission travels along with the task because the outcome may need it again: to hold it
    // for consent or to return it to the composer.
    followOutcome(m_services->conversations().submit(submission, m_study, std::move(noteText)), submission);
}

// Shared end of send(), retry() and continueAnswer(). The last two pass no submission, since their
// message already lives in the conversation and there is no composer text to give back.
void AskAIPanel::followOutcome(QCoro::Task<AISubmitOutcome> task, std::optional<AISubmission> submission)
{
    ++m_submitting;
    refreshBottom();
    // Captured by value before the task starts, so the callback can compare the view that asked
    // with the view shown when the answer to the submission arrives.
    const quint64 generation = m_viewGeneration;
    core::startDetached(this, std::move(task),
        [generation, submission = std::move(submission)](AskAIPanel *panel, AISubmitOutcome outcome) {
            // Counted down before the generation check, so an outcome for a view the learner has
            // left still balances the increment above. Otherwise the count would never return to
            // zero.
            --panel->m_submitting;
            // A question asked about the component the viewer has left leaves the new view alone.
            if (generation == panel->m_viewGeneration)
                panel->handleOutcome(outcome, submission);
            else
                panel->refreshBottom();
        });
}

void AskAIPanel::handleOutcome(const AISubmitOutcome &outcome, const std::optional<AISubmission> &submission)
{
    switch (outcome.kind()) {
    case AISubmitOutcome::Case::sent:
        m_errorText.reset();
        break;
    case AISubmitOutcome::Case::needsConsent:
        // Held until the consent card is answered: resumePendingSubmission() sends it, while
        // cancelConsent() and a change of connection return it to the composer.
        m_pendingSubmission = submission;
        m_consentNeed = outcome.consentNeed();
        refreshCards();
        break;
    case AISubmitOutcome::Case::rejected:
        m_errorText = outcome.message();
        if (submission)
            restoreQuestion(*submission);
        break;
    }
    refreshBottom();
    // Emitted for each outcome that reaches this method. One that belongs to an earlier view stops
    // in followOutcome() and does not raise the signal.
    Q_EMIT outcomeHandled();
}

// Undoes what submit() took from the panel. If the composer has text again, the method returns at
// once and the attachments are not put back either, so the new question does not pick up sources
// of the old one.
void AskAIPanel::restoreQuestion(const AISubmission &submission)
{
    // Only into an empty composer: what the learner has typed since is never overwritten.
    if (!m_composer->question().isEmpty())
        return;
    if (submission.task.kind() == AITask::Case::chat)
        m_composer->setQuestion(submission.question);
    // Only one-shot attachments were removed by submit(); the others never left the tray and would
    // appear twice if they were appended here.
    for (const SourceAttachment &attachment : submission.attachments) {
        if (!isOneShot(attachment))
            continue;
        // Compared by id, so an attachment the learner has added again in the meantime is not
        // doubled.
        const bool present = std::any_of(m_sources.extras.cbegin(), m_sources.extras.cend(),
            [&attachment](const SourceAttachment &extra) { return extra.id() == attachment.id(); });
        if (!present)
            m_sources.extras.append(attachment);
    }
    refreshBottom();
}

// Records the learner's answer and then lets the held question go. The answer applies to the
// connection the card was showing, taken from m_shownConsent, and not to whichever connection is
// active now. Without a shown card there is nothing to answer.
void AskAIPanel::answerConsent(int answerValue)
{
    if (!m_services || !m_shownConsent)
        return;
    const auto answer = ConsentCard::Answer(answerValue);
    // The focus check below moves the focus only when it lies inside the panel or nowhere at all;
    // a learner working in another part of the window keeps it there.
    const AIConnection connection = m_shownConsent->second;
    // The card leaves with the button that had the focus; the question field takes it.
    if (isAncestorOf(QApplication::focusWidget()) || !QApplication::focusWidget())
        m_composer->focusQuestion();
    switch (answer) {
    case ConsentCard::Answer::RecordDestination:
        m_services->connections().recordDestinationConsent(connection.id);
        break;
    case ConsentCard::Answer::RecordImages:
        m_services->connections().recordImageConsent(connection.id);
        break;
    case ConsentCard::Answer::RecordNote:
        m_services->connections().recordNoteConsent(connection.id);
        break;
    case ConsentCard::Answer::ContinueHere:
        m_services->conversations().recordDestinationChange(connection);
        break;
    // The new conversation is created before the shared step below sends the held question, so the
    // order of the two calls matters.
    case ConsentCard::Answer::StartNewConversation:
        if (m_study)
            m_services->conversations().newConversation(grounding::scope(*m_study));
        break;
    // Returns early, because the call after the switch would send the very question the learner
    // has just declined to send.
    case ConsentCard::Answer::Dismiss:
        cancelConsent();
        return;
    }
    resumePendingSubmission();
}

// Sends the held question again after an answer. It passes through the full submit step once more,
// so a second need can follow the first: for example the destination is agreed to, and the next
// outcome asks about images.
void AskAIPanel::resumePendingSubmission()
{
    m_consentNeed.reset();
    if (m_pendingSubmission) {
        // Moved out and reset before send(), because a further needsConsent outcome stores the
        // submission in m_pendingSubmission again. Clearing the field after the call could wipe
        // that new value.
        AISubmission submission = std::move(*m_pendingSubmission);
        m_pendingSubmission.reset();
        send(std::move(submission));
    }
    refreshCards();
    refreshBottom();
}

// Counterpart of resumePendingSubmission(): the card goes away, nothing is sent, and the question
// returns to the composer if that is still empty.
void AskAIPanel::cancelConsent()
{
    m_consentNeed.reset();
    if (m_pendingSubmission) {
        const AISubmission declined = std::move(*m_pendingSubmission);
        m_pendingSubmission.reset();
        restoreQuestion(declined);
    }
    refreshCards();
    refreshBottom();
}

// Switches the header's connection and settles any consent still open for the previous one.
// Choosing the same connection again keeps a held question, because its id matches.
void AskAIPanel::selectConnection(const QUuid &id)
{
    // A question held for another connection's consent must not go out later through the one the
    // learner has just left: it returns to the composer.
    if (m_pendingSubmission && m_pendingSubmission->connectionID != id) {
        const AISubmission held = std::move(*m_pendingSubmission);
        m_pendingSubmission.reset();
        m_consentNeed.reset();
        restoreQuestion(held);
    } else if (m_consentNeed && m_consentNeed->connectionID() != id) {
        // Reached when a card is open without a question held for another connection, for instance
        // a destination change raised by an earlier selection. Only the card has to go; there is
        // no text to return.
        m_consentNeed.reset();
    }
    m_selectedConnectionID = id;
    // The tier goes back to everyday on each selection, so a choice made for one connection is not
    // carried over to the next.
    m_tier = AIModelTier::everyday;
    if (m_services) {
        if (const auto connection = m_services->connections().connection(id)) {
            const auto need = m_services->conversations().consentNeed(*connection);
            // Only a destination change is raised as soon as the connection is chosen. Any other
            // need waits until a question is sent and comes back as a needsConsent outcome.
            if (need && need->kind() == conversations::AIConsentNeed::Case::destinationChange)
                m_consentNeed = need;
        }
    }
    refresh();
}

// Navigates in the open component and reports only what the learner has to know. The host's
// callback runs for an opened page alone; a changed document or a citation from another component
// gives a message, and NoComponent passes silently.
void AskAIPanel::openCitation(const grounding::Citation &citation)
{
    if (!m_study)
        return;
    const grounding::NavigationOutcome outcome = grounding::navigate(*m_study, citation.ref);
    switch (outcome.kind) {
    case grounding::NavigationOutcome::Kind::Opened:
        if (m_inputs.onCitationOpened)
            m_inputs.onCitationOpened();
        break;
    case grounding::NavigationOutcome::Kind::ContentChanged:
        setError(panelTexts::documentChanged());
        break;
    case grounding::NavigationOutcome::Kind::OtherComponent:
        setError(panelTexts::otherComponent());
        break;
    case grounding::NavigationOutcome::Kind::NoComponent:
        break;
    }
}

// Goes through followOutcome() without a submission, so a rejection shows its message and leaves
// the composer and the tray as they are.
void AskAIPanel::retry(const QUuid &messageID)
{
    if (m_services)
        followOutcome(m_services->conversations().retryMessage(messageID, m_study), std::nullopt);
}

void AskAIPanel::continueAnswer(const QUuid &messageID)
{
    if (m_services)
        followOutcome(m_services->conversations().continueAnswer(messageID), std::nullopt);
}

// Builds a note block from the message, appends it to the Lernit's note in the background and then
// offers Undo for a limited time. Success and failure both end in noteSaveFinished.
void AskAIPanel::saveToNotes(const conversations::AIMessage &message)
{
    if (!m_study || !m_learningStore || !m_services)
        return;
    // Stays empty when there is no current conversation, the message names no pack, or the pack is
    // not found. The block is then built without one instead of the save being refused.
    std::optional<grounding::SourcePack> pack;
    if (const auto &current = m_services->conversations().currentConversation(); current && message.sourcePackID) {
        const auto found = current->sourcePacks.constFind(*message.sourcePackID);
        if (found != current->sourcePacks.constEnd())
            pack = *found;
    }
    const QString block = NoteBlock::of(message, pack).text(QDateTime::currentDateTime());
    const study::ComponentStudyContext &study = m_study->context();
    // The title is copied into the callback, so the toast names the Lernit the answer was saved to
    // even if the learner has moved on before the append ends.
    core::startDetached(this,
        notes::StudyNoteAppender::append(block, study.lernitID, study.lernit, m_learningStore),
        [title = study.lernitTitle](AskAIPanel *panel, core::Result<notes::StudyNoteAppender::Undo, notes::AppendError> result) {
            if (result.ok()) {
                panel->m_undo = *result;
                // Numbers the saves. If a second save makes this 2 while the first timer is still
                // running, that timer holds 1, sees the difference and returns, leaving the second
                // save its Undo for the full duration.
                const quint64 generation = ++panel->m_saveGeneration;
                const QString text = panelTexts::addedToNote(title);
                panel->showToast(text, true);
                // Each save's timer takes back only its own Undo and its own toast.
                QTimer::singleShot(panel->m_inputs.toastDuration, panel, [panel, generation, text] {
                    if (panel->m_saveGeneration != generation)
                        return;
                    // When time is up the Undo lapses in any case. The toast is removed only if it
                    // still shows this save's text; a later message, such as the one undoSave()
                    // shows, stays and merely loses its Undo button.
                    panel->m_undo.reset();
                    if (panel->m_toast == text)
                        panel->clearToast();
                    else
                        panel->m_toastRow->setOffersUndo(false);
                });
            } else {
                panel->setError(result.error().message());
            }
            Q_EMIT panel->noteSaveFinished();
        });
}

// Takes back the latest save. The callback tells three results apart: an error, true when the
// block was removed, and false when the note had changed and was left alone.
void AskAIPanel::undoSave()
{
    if (!m_undo || !m_learningStore)
        return;
    // Copied and cleared before the background work starts, so a second press finds no Undo and
    // returns instead of running the removal twice.
    const notes::StudyNoteAppender::Undo undo = *m_undo;
    m_undo.reset();
    m_toastRow->setOffersUndo(false);
    core::startDetached(this, notes::StudyNoteAppender::undo(undo, m_learningStore),
        [](AskAIPanel *panel, core::Result<bool, notes::AppendError> result) {
            if (!result.ok())
                panel->setError(result.error().message());
            else if (*result)
                panel->showToast(panelTexts::removedFromNote(), false);
            else
                panel->showToast(panelTexts::noteChangedSince(), false);
            Q_EMIT panel->noteSaveFinished();
        });
}

// With an id the editor opens on that connection, without one on the list, which is how
// openConnectionsList() uses it.
void AskAIPanel::editConnection(const std::optional<QUuid> &connectionID)
{
    if (!m_services)
        return;
    presentSheet(screens::AIConnectionEditor::present(*m_services,
        connectionID ? screens::AIConnectionEditorTarget::edit(*connectionID)
                     : screens::AIConnectionEditorTarget::list(),
        this));
}

void AskAIPanel::removeAttachment(const SourceAttachment &attachment)
{
    m_sources.removeAttachment(attachment);
    refreshBottom();
}

void AskAIPanel::togglePinnedPage()
{
    m_sources.togglePinnedPage(m_study ? m_study->currentPage() : std::nullopt);
    refreshBottom();
}

// Keeps one sheet at a time by closing the previous one before the new one is remembered. It does
// not open anything: callers pass a sheet they have already opened. Passing the current sheet
// again does not close it.
void AskAIPanel::presentSheet(QWidget *sheet)
{
    if (m_sheet && m_sheet != sheet)
        m_sheet->close();
    m_sheet = sheet;
}

void AskAIPanel::openEditorOnNew()
{
    if (m_services)
        presentSheet(screens::AIConnectionEditor::present(*m_services, screens::AIConnectionEditorTarget::newConnection(), this));
}

void AskAIPanel::openConnectionsList()
{
    editConnection(std::nullopt);
}

void AskAIPanel::openHistory()
{
    if (!m_services || !m_study)
        return;
    auto *history = new screens::ConversationHistoryView(m_services->conversations(), grounding::scope(*m_study), this);
    history->open();
    presentSheet(history);
}

void AskAIPanel::openPasteCode()
{
    auto *sheet = new PasteCodeSheet(this);
    connect(sheet, &PasteCodeSheet::added, this, &AskAIPanel::addPastedCode);
    sheet->open();
    presentSheet(sheet);
}

// The fresh UUID makes each paste an attachment of its own, even when the text is the same, and
// restoreQuestion() relies on such ids to recognise it. Plain code just waits in the tray for the
// next question.
void AskAIPanel::addPastedCode(const QString &language, const QString &text, bool isError)
{
    m_sources.extras.append(SourceAttachment::code(QUuid::createUuid().toString(QUuid::WithoutBraces), language, text));
    refreshBottom();
    if (!isError)
        return;
    // The code was put in the tray first because this call gives no attachments itself and has
    // submit() collect the current sources. The task is not a chat, so text in the composer is
    // left alone.
    submit(AITask::explainError(language), panelTexts::explainErrorDisplay(language), {}, true, false);
}

// Does nothing unless the summaries extension, an open study and an active connection are all
// present, as the plan sheet is built from the three.
void AskAIPanel::openDeckPlan()
{
    DeckSummaries *summaries = m_inputs.extensions.summaries;
    const auto connection = activeConnection();
    if (!summaries || !m_study || !connection)
        return;
    presentSheet(summaries->presentPlanSheet(m_study, *connection, m_tier, this));
}

// A pinned page takes precedence over the page on screen. The request is checked before anything
// is sent: the result holds either a refusal text to show or a request for quickAction().
void AskAIPanel::explainFigure()
{
    if (!m_services)
        return;
    const std::optional<qint64> page
        = m_sources.pinnedPage ? m_sources.pinnedPage : (m_study ? m_study->currentPage() : std::nullopt);
    const auto outcome
        = QuickActionRequest::explainFigure(page, activeConnection(), m_tier, m_services->catalogue());
    if (const auto *refusal = std::get_if<QString>(&outcome))
        setError(*refusal);
    else if (const auto *request = std::get_if<QuickActionRequest>(&outcome))
        quickAction(*request);
}

// A selection that comes with an explainSelection request replaces the one in the tray. Without
// this, a request that includes the current sources would send both the old and the new selection.
void AskAIPanel::quickAction(const QuickActionRequest &request)
{
    if (request.task.kind() == AITask::Case::explainSelection
        && std::any_of(request.attachments.cbegin(), request.attachments.cend(),
            [](const SourceAttachment &a) { return a.kind() == SourceAttachment::Kind::Selection; })) {
        m_sources.extras.removeIf(
            [](const SourceAttachment &a) { return a.kind() == SourceAttachment::Kind::Selection; });
    }
    submit(request.task, request.displayText, request.attachments, request.includeCurrentSources,
        request.onlyGivenSources);
}

// Rebuilds the menu from the current state each time, so its entries depend on the component, the
// page and the sources at that moment. Without a study the menu stays empty.
void AskAIPanel::fillSourceMenu()
{
    m_sourceMenu->clear();
    if (!m_study)
        return;
    const bool isPDF = m_study->component().isPDF();
    const std::optional<qint64> page = m_sources.pinnedPage ? m_sources.pinnedPage : m_study->currentPage();
    const auto &lernit = m_study->context().lernit;
    // Returns a slot holding its own copy of the attachment, which therefore outlives this method
    // and is there when the entry is chosen.
    auto appendExtra = [this](SourceAttachment attachment) {
        return [this, attachment] {
            m_sources.extras.append(attachment);
            refreshBottom();
        };
    };
    if (isPDF) {
        connect(addMenuItem(m_sourceMenu, panelTexts::currentPage(), QStringLiteral("doc")), &QAction::triggered,
            this, [this] {
                m_sources.followsPage = true;
                m_sources.pinnedPage.reset();
                refreshBottom();
            });
        connect(addMenuItem(m_sourceMenu, panelTexts::pageRangeItem(), QStringLiteral("doc.on.doc")),
            &QAction::triggered, this, &AskAIPanel::openPageRange);
        connect(addMenuItem(m_sourceMenu, panelTexts::autoPages(), QStringLiteral("wand.and.stars")),
            &QAction::triggered, this, appendExtra(SourceAttachment::autoSelectPages()));
        // The page number is fixed while the menu is filled, so label and action agree: an entry
        // reading page 7 attaches page 7 even if the viewer has moved on to page 8.
        if (page) {
            connect(addMenuItem(m_sourceMenu, panelTexts::pageAsImage(*page), QStringLiteral("photo")),
                &QAction::triggered, this, appendExtra(SourceAttachment::pageImage(*page)));
            connect(addMenuItem(m_sourceMenu, panelTexts::readPageOnDevice(*page), QStringLiteral("text.viewfinder")),
                &QAction::triggered, this, [this, page = *page] { readPage(page); });
        }
    }
    if (lernit) {
        connect(addMenuItem(m_sourceMenu, panelTexts::lernitDescription(), QStringLiteral("info.circle")),
            &QAction::triggered, this, appendExtra(SourceAttachment::lernitDescription()));
    }
    connect(addMenuItem(m_sourceMenu, panelTexts::yourNote(), QStringLiteral("note.text")), &QAction::triggered, this,
        appendExtra(SourceAttachment::note()));
    connect(addMenuItem(m_sourceMenu, panelTexts::pasteCode(), QStringLiteral("chevron.left.forwardslash.chevron.right")),
        &QAction::triggered, this, &AskAIPanel::openPasteCode);
    // Offered only when the page is being followed or the tray holds something. The action clears
    // the followed page, the pinned page and the extras together, since any one left over would
    // still be a source.
    if (m_sources.followsPage || !m_sources.extras.isEmpty()) {
        m_sourceMenu->addSeparator();
        connect(addMenuItem(m_sourceMenu, panelTexts::attachNothing(), QStringLiteral("globe")), &QAction::triggered,
            this, [this] {
                m_sources.followsPage = false;
                m_sources.pinnedPage.reset();
                m_sources.extras.clear();
                refreshBottom();
            });
    }
    if (lernit && !lernit->brevixURLs().isEmpty()) {
        // A disabled entry serves as a notice: it explains why the Lernit's links are not among
        // the sources and cannot be chosen.
        QAction *note = m_sourceMenu->addAction(panelTexts::brevixNotAttached());
        note->setEnabled(false);
    }
}

// The remembered range is handed to the sheet and read back at once, because the sheet may have
// adjusted it. For instance, a range kept from a longer deck can reach past the end of this one.
void AskAIPanel::openPageRange()
{
    auto *sheet = new PageRangeSheet(m_rangeStart, m_rangeEnd, m_study, this);
    // The sheet keeps the range within the deck; the panel remembers it for the next opening.
    m_rangeStart = sheet->rangeStart();
    m_rangeEnd = sheet->rangeEnd();
    sheet->setCanSend(canSend());
    connect(sheet, &PageRangeSheet::rangeChanged, this, [this](int start, int end) {
        m_rangeStart = start;
        m_rangeEnd = end;
    });
    connect(sheet, &PageRangeSheet::summariseRequested, this, [this](int start, int end) {
        // Both flags are true, so the given range is the only source; the tray's attachments do
        // not mix into the summary.
        submit(AITask::summariseRange(), panelTexts::summarisePagesRange(start, end),
            {SourceAttachment::pageRange(start, end)}, true, true);
    });
    connect(sheet, &PageRangeSheet::attachRequested, this, [this](int start, int end) {
        // A newly attached range replaces the earlier one: attaching 5 to 9 after 1 to 4 leaves
        // just 5 to 9. It is not one-shot, so it stays for later questions.
        m_sources.extras.removeIf(
            [](const SourceAttachment &a) { return a.kind() == SourceAttachment::Kind::PageRange; });
        m_sources.extras.append(SourceAttachment::pageRange(start, end));
        refreshBottom();
    });
    sheet->open();
    presentSheet(sheet);
}

// Reads one page on the device and reports through a toast or an error. As in followOutcome(), the
// counter goes down before the generation check, so leaving the component does not leave the
// reading state behind.
void AskAIPanel::readPage(qint64 page)
{
    if (!m_study)
        return;
    ++m_reading;
    m_readingText->setText(panelTexts::readingPage(page));
    refreshBottom();
    const quint64 generation = m_viewGeneration;
    core::startDetached(this, readPageOnDevice(m_study, int(page)),
        [generation, page](AskAIPanel *panel, PageReading reading) {
            --panel->m_reading;
            panel->refreshBottom();
            // The text is kept by the deck it was read from; a view of another component says nothing.
            if (generation != panel->m_viewGeneration)
                return;
            switch (reading.outcome) {
            case PageReading::Outcome::Read:
                panel->showToast(panelTexts::pageReadOnDevice(page), false);
                break;
            case PageReading::Outcome::NothingRecognised:
                panel->setError(panelTexts::noTextOnPage(page));
                break;
            case PageReading::Outcome::Skipped:
                break;
            }
        });
}

// Brings the deck card in line with the summaries extension. A card that is already in the list is
// kept rather than rebuilt, so repeated refreshes do not replace it.
void AskAIPanel::refreshDeckCard()
{
    DeckSummaries *summaries = m_inputs.extensions.summaries;
    if (!summaries || !DeckSummaryCard::shows(*summaries)) {
        m_list->setDeckCard(nullptr);
        return;
    }
    if (!m_list->deckCard())
        m_list->setDeckCard(new DeckSummaryCard(*summaries, m_study));
}

} // namespace ai::panel
