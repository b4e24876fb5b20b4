#pragma once

// SummaryPlanSheet: the window-modal house dialog in which the learner plans a deck summary before
// anything is sent: a style, a page range (1 … the deck's page count, reset to the whole deck on
// every opening, start never above end), "Prepare plan", which reads the pages on this device and
// asks the runner for a plan, the plan's estimate, the consent text for the connection's host,
// on-device reading of pages without readable text (then a new plan by itself) or skipping them,
// and Start ("Agree and start" without consent), which records the consent, asks once more for a
// large job ("This is a large job" / "Start anyway"), hands the job to the runner and closes.
//
// Any change of the range, the style or the open document clears the plan, so a job always runs
// over the range and in the style shown; a plan that arrives for a range no longer shown is
// dropped. Start is disabled without a plan, for a refused plan and while the runner runs a job.
// Return presses Start when it can be pressed, else "Prepare plan"; Escape closes.
//
// Identifiers: the dialog "ai-deck-sheet"; "ai-deck-cancel", "ai-deck-start", "ai-deck-title",
// "ai-deck-style-concise", "ai-deck-style-detailed", "ai-deck-from", "ai-deck-to" (their labels
// "-label" after), "ai-deck-prepare", "ai-deck-planning", "ai-deck-estimate" (PlanEstimateView.h),
// "ai-deck-consent", "ai-deck-unreadable" (its text "ai-deck-unreadable-text"), "ai-deck-ocr",
// "ai-deck-skip", and the large-job dialog "ai-deck-large-job" (AlertDialog's own identifiers).
//
// Thread: GUI thread. Ownership: the study context and the stores are borrowed and watched; the
// sheet deletes itself once closed. Preparing and reading run as detached tasks that nothing
// cancels: one that ends after the sheet closed changes nothing (text read on the device is still
// kept by the deck's extractor). Signals: stateChanged after every change of what the sheet shows.

#include "ai/foundation/AIConnection.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/summaries/JobLimits.h"
#include "ai/summaries/SummaryPlan.h"
#include "ui/views/AlertDialog.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

class QAbstractButton;
class QCheckBox;
class QPushButton;
class QSpinBox;

namespace study {
class AIStudyContext;
}

namespace ui {
class ClampedText;
}

namespace ai::conversations {
class AIConversationStore;
}

namespace ai::summaries {

class PlanEstimateView;
class SummaryJobRunner;

class SummaryPlanSheet : public QDialog
{
    Q_OBJECT
public:
    struct Inputs
    {
        QPointer<study::AIStudyContext> study;
        AIConnection connection;
        AIModelTier tier = AIModelTier::everyday;
        QPointer<SummaryJobRunner> jobs;
        QPointer<conversations::AIConversationStore> conversations;
        QPointer<AIConnectionStore> connections;
    };

    SummaryPlanSheet(Inputs inputs, QWidget *presenter);
    // Makes the sheet over `presenter` and opens it (window-modal, no nested event loop).
    static SummaryPlanSheet *present(Inputs inputs, QWidget *presenter);

    // The limits of every job planned here.
    static JobLimits limits() { return JobLimits::standard(); }
    // The study's page count, or 1 when it is unknown or below 2.
    static int pageLimit(const std::optional<qint64> &pageCount);
    int pageLimit() const;

    int start() const { return m_start; }
    int end() const { return m_end; }
    practice::SummaryStyle style() const { return m_style; }
    const std::optional<SummaryPlan> &plan() const { return m_plan; }
    bool isPlanning() const { return m_planning; }
    bool skipUnreadable() const { return m_skipUnreadable; }
    const std::optional<QString> &ocrProgress() const { return m_ocrProgress; }
    // The large-job dialog while it is shown.
    ui::AlertDialog *largeJobDialog() const { return m_largeJob; }
    // Whether the connection's destination consent (as the store holds it now) covers its host.
    bool consentCovers() const;

Q_SIGNALS:
    void stateChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeBar();
    QWidget *makeRangeSection(QWidget *parent);
    QWidget *makePlanSection(QWidget *parent);
    QWidget *makeUnreadableSection(QWidget *parent);

    // Clamps to 1 ≤ start ≤ end ≤ page limit; a range that changes clears the plan.
    void applyTheme();
    void setRange(int start, int end);
    void setStyle(practice::SummaryStyle style);
    void followDocument();
    void clearPlan();
    void preparePlan();
    void takePlan(quint64 ticket, quint64 generation, std::optional<SummaryPlan> plan);
    void recognizeUnreadablePages();
    void setOcrProgress(std::optional<QString> progress);
    static QCoro::Task<> readPages(
        QPointer<SummaryPlanSheet> sheet, QPointer<study::AIStudyContext> study, QList<int> pages);
    void startPressed();
    void startJob();
    AIConnection currentConnection() const;
    void refresh();

    Inputs m_in;
    practice::SummaryStyle m_style = practice::SummaryStyle::concise;
    int m_start = 1;
    int m_end = 1;
    std::optional<SummaryPlan> m_plan;
    bool m_planning = false;
    bool m_skipUnreadable = false;
    std::optional<QString> m_ocrProgress;
    QPointer<ui::AlertDialog> m_largeJob;
    // A change of range, style or document moves the generation on: a plan prepared for an earlier
    // one is dropped. The ticket names the latest preparation; an earlier one's end is ignored.
    quint64 m_generation = 0;
    quint64 m_planTicket = 0;
    const void *m_document = nullptr;

    QPushButton *m_cancel = nullptr;
    QPushButton *m_startButton = nullptr;
    QWidget *m_segments = nullptr;
    QAbstractButton *m_concise = nullptr;
    QAbstractButton *m_detailed = nullptr;
    QSpinBox *m_from = nullptr;
    QSpinBox *m_to = nullptr;
    ui::ClampedText *m_fromLabel = nullptr;
    ui::ClampedText *m_toLabel = nullptr;
    QWidget *m_busy = nullptr;
    QPushButton *m_prepare = nullptr;
    PlanEstimateView *m_estimate = nullptr;
    ui::ClampedText *m_consent = nullptr;
    QWidget *m_unreadable = nullptr;
    ui::ClampedText *m_unreadableText = nullptr;
    QPushButton *m_ocr = nullptr;
    QCheckBox *m_skip = nullptr;
};

} // namespace ai::summaries
