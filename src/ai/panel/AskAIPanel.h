#pragma once

// AskAIPanel: the AI side of the study viewer for the component being studied: the header with the
// connection and More menus, the open conversation with the consent and deck-summary cards, the
// sources the next question carries, the quick actions and the composer, and the sheets these open
// (connection editor, history, page range, pasted code, deck-summary plan). It keeps view state only;
// conversations, connections, summary jobs and notes live in the stores it observes and calls.
//
// "The connection" is always the one selected in the header, else the connection store's default
// (a deleted selection gives way to the default silently and stays selected). Every question leaves
// through submit(); from there to its outcome, and while the store answers or a deck summary runs,
// nothing else can be sent (Send, the chips and the sheets' send buttons are off).
//
// The start-up steps run each time the panel comes on screen and after the viewer switched to
// another component (which also starts the view state afresh): open the scope's most recent
// conversation, offer a resumable deck summary (shown, not started), select the default
// connection, set the page range around the page shown. Only the reply language ("aiReplyLanguage"
// in the settings) outlives the panel.
//
// Tab and Shift+Tab walk the parts in the order they are drawn (header, messages top to bottom,
// toast, tray, quick actions, composer), however late their widgets were made (PanelFocusOrder).
//
// Identifier: "ask-ai-panel". Thread: GUI thread. Ownership: the study context, the learning store,
// the services and the reachability monitor are borrowed and outlive the panel (the study context is
// watched); sends, retries, saves and page reads that end after the panel went change nothing of
// it. Signals: outcomeHandled() after the outcome of each send, retry or continue was applied;
// noteSaveFinished() after a save to the note or its undo ended.

#include "ai/conversations/AIConsentNeed.h"
#include "ai/conversations/AISubmission.h"
#include "ai/conversations/AISubmitOutcome.h"
#include "ai/foundation/AIConnection.h"
#include "ai/grounding/Citation.h"
#include "ai/panel/ComposerRules.h"
#include "ai/panel/PanelExtensions.h"
#include "ai/panel/QuickActionRequest.h"
#include "ai/panel/TraySources.h"
#include "notes/StudyNoteAppender.h"
#include "study/viewer/AIStudyContext.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QMenu;
class QStackedWidget;

namespace learning {
class LearningStore;
}

namespace ai {
class AIServices;
}

namespace ui {
class ClampedText;
}

namespace ai::panel {

class AIComposer;
class AIReachability;
class ConsentCard;
class MessageList;
class PanelButton;
class PanelHeader;
class QuickActionsRow;
class SourceTray;
class ToastRow;

class AskAIPanel : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        QPointer<study::AIStudyContext> study;
        learning::LearningStore *learningStore = nullptr;
        AIServices *services = nullptr;
        AIReachability *reachability = nullptr; // none: AIReachability::shared()
        PanelExtensions extensions;
        std::function<void()> onCitationOpened;
        std::function<void()> onClose; // none: no close button
        // How long "Added to your note" offers Undo.
        std::chrono::milliseconds toastDuration {10000};
    };

    static constexpr const char *replyLanguageKey = "aiReplyLanguage";

    explicit AskAIPanel(Inputs inputs, QWidget *parent = nullptr);
    ~AskAIPanel() override;

    // State, as the other parts of the panel read it.
    std::optional<AIConnection> activeConnection() const;
    const std::optional<QUuid> &selectedConnectionID() const { return m_selectedConnectionID; }
    AIModelTier tier() const { return m_tier; }
    const TraySources &sources() const { return m_sources; }
    QList<grounding::SourceAttachment> currentAttachments() const;
    qint64 estimatedTokens() const;
    const std::optional<QString> &errorText() const { return m_errorText; }
    const std::optional<QString> &toast() const { return m_toast; }
    const std::optional<notes::StudyNoteAppender::Undo> &undo() const { return m_undo; }
    const std::optional<conversations::AISubmission> &pendingSubmission() const { return m_pendingSubmission; }
    const std::optional<conversations::AIConsentNeed> &consentNeed() const { return m_consentNeed; }
    int rangeStart() const { return m_rangeStart; }
    int rangeEnd() const { return m_rangeEnd; }
    QString question() const;
    // The stored reply language; empty for the language of the question (also for a stored value
    // that is none of the menu's choices).
    static QString replyLanguage();
    bool canSend() const;
    bool isSubmitting() const { return m_submitting > 0; }
    bool isReadingPage() const { return m_reading > 0; }

    // The pieces, for the keyboard walk and tests.
    PanelHeader *header() const { return m_header; }
    MessageList *messageList() const { return m_list; }
    AIComposer *composer() const { return m_composer; }
    SourceTray *tray() const { return m_tray; }
    QuickActionsRow *quickActions() const { return m_quick; }
    QMenu *addSourceMenu() const { return m_sourceMenu; }
    ToastRow *toastRow() const { return m_toastRow; }
    // The sheet open over the panel (editor, history, page range, pasted code, deck plan), if any.
    QWidget *openSheet() const { return m_sheet; }

    void startUp();
    void submit(conversations::AITask task, std::optional<QString> displayText,
        QList<grounding::SourceAttachment> attachments, bool includeCurrentSources, bool onlyGivenSources);
    void addPastedCode(const QString &language, const QString &text, bool isError);
    void selectConnection(const QUuid &id);
    void setReplyLanguage(const QString &value);
    void setTier(AIModelTier tier);
    void setQuestion(const QString &question);

    // The message actions.
    void openCitation(const grounding::Citation &citation);
    void retry(const QUuid &messageID);
    void continueAnswer(const QUuid &messageID);
    void saveToNotes(const conversations::AIMessage &message);
    void undoSave();
    void editConnection(const std::optional<QUuid> &connectionID);

    // The tray's actions.
    void removeAttachment(const grounding::SourceAttachment &attachment);
    void togglePinnedPage();

    // The sheets.
    void openEditorOnNew();
    void openConnectionsList();
    void openHistory();
    void openPasteCode();
    void openPageRange();
    void openDeckPlan();
    void explainFigure();
    void quickAction(const QuickActionRequest &request);

Q_SIGNALS:
    void outcomeHandled();
    void noteSaveFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildLayout(bool closable);
    void connectStores();
    void resetViewState();
    SendConditions sendConditions() const;
    void refresh();
    // The focus after the first connection: the consent card's Continue when it asks, else the question.
    void focusNextQuestion();
    void refreshHeader();
    void refreshConversation();
    void refreshCards();
    void refreshBottom();
    void refreshNotice();
    void refreshDeckCard();
    void readPage(qint64 page);
    void showToast(const QString &text, bool offersUndo);
    void clearToast();
    void fillSourceMenu();
    void setError(std::optional<QString> text);

    void send(conversations::AISubmission submission);
    // Keeps nothing else from being sent until the store's answer to a send, retry or continue is in.
    void followOutcome(QCoro::Task<conversations::AISubmitOutcome> task,
        std::optional<conversations::AISubmission> submission);
    void handleOutcome(const conversations::AISubmitOutcome &outcome,
        const std::optional<conversations::AISubmission> &submission);
    // Puts a question that did not go out back into an empty composer with its one-shot sources.
    void restoreQuestion(const conversations::AISubmission &submission);
    void answerConsent(int answer);
    void resumePendingSubmission();
    void cancelConsent();
    void presentSheet(QWidget *sheet);

    Inputs m_inputs;
    QPointer<study::AIStudyContext> m_study;
    learning::LearningStore *m_learningStore;
    AIServices *m_services;
    AIReachability *m_reachability;

    // View state.
    std::optional<QUuid> m_selectedConnectionID;
    AIModelTier m_tier = AIModelTier::everyday;
    TraySources m_sources;
    std::optional<conversations::AISubmission> m_pendingSubmission;
    std::optional<conversations::AIConsentNeed> m_consentNeed;
    std::optional<QString> m_errorText;
    std::optional<QString> m_toast;
    std::optional<notes::StudyNoteAppender::Undo> m_undo;
    quint64 m_saveGeneration = 0;
    int m_rangeStart = 1;
    int m_rangeEnd = 1;
    int m_submitting = 0;
    // Pages being read on this device; the source menu shows the progress.
    int m_reading = 0;
    // The store's error the learner hid; the notice returns when the error changes.
    std::optional<QString> m_hiddenStoreError;
    quint64 m_viewGeneration = 0;

    PanelHeader *m_header = nullptr;
    QStackedWidget *m_body = nullptr;
    MessageList *m_list = nullptr;
    AIComposer *m_composer = nullptr;
    QWidget *m_notes = nullptr;
    ToastRow *m_toastRow = nullptr;
    QWidget *m_readingRow = nullptr;
    ui::ClampedText *m_readingText = nullptr;
    SourceTray *m_tray = nullptr;
    QuickActionsRow *m_quick = nullptr;
    PanelButton *m_addSource = nullptr;
    QMenu *m_sourceMenu = nullptr;
    QPointer<QWidget> m_sheet;
    std::optional<std::pair<conversations::AIConsentNeed, AIConnection>> m_shownConsent;
};

} // namespace ai::panel
