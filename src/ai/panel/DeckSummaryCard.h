#pragma once

// DeckSummaryCard: the card in the Ask-AI panel's message list that shows a deck summary while it
// runs, and while a stopped one can still be continued: the runner's phase (or "Deck summary")
// beside a stack symbol, a progress bar of finished batches, the job's coverage line and the one
// control that fits: "Cancel" (pauses, never discards) while running, "Retry failed pages" for a
// partial job with unfinished pages, "Resume" for a paused one; and, only while running, the
// reminder that requests already sent may be charged.
//
// The card follows DeckSummaries::changed(). It hides itself while shows() is false, and shows
// itself again once it has a parent; the list only decides where it stands.
//
// Identifiers: "ai-deck-card", its title "ai-deck-card-title", "ai-deck-progress",
// "ai-deck-coverage", "ai-deck-cancel-run", "ai-deck-retry", "ai-deck-resume", "ai-deck-cost".
//
// Thread: GUI thread. Ownership: the summaries object and the study context are borrowed; the
// summaries must outlive the card, the study context may go first (Resume and Retry then do
// nothing).

#include "ui/views/RoundedSurface.h"

#include <QPointer>

class QPushButton;

namespace study {
class AIStudyContext;
}

namespace ui {
class ClampedText;
class LinearProgressBar;
} // namespace ui

namespace ai::panel {

class DeckSummaries;
class SymbolNote;

class DeckSummaryCard : public ui::RoundedSurface
{
    Q_OBJECT
public:
    DeckSummaryCard(DeckSummaries &summaries, study::AIStudyContext *study, QWidget *parent = nullptr);

    // Running, or a job that is paused, or partial with unfinished pages.
    static bool shows(const DeckSummaries &summaries);

private:
    void refresh();
    QPushButton *addButton(const QString &text, const QString &name, const QString &hint);

    DeckSummaries &m_summaries;
    QPointer<study::AIStudyContext> m_study;
    SymbolNote *m_title;
    ui::LinearProgressBar *m_progress;
    ui::ClampedText *m_coverage;
    QPushButton *m_cancel;
    QPushButton *m_retry;
    QPushButton *m_resume;
    ui::ClampedText *m_cost;
};

} // namespace ai::panel
