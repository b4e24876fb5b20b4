#pragma once

// The deck-summary runner as the panel sees it, held as plain values: the tests set the job, the
// phase and the running flag and publish them; the card's requests are counted. The card over the
// real runner is tested with the app's adapter (tests/app/AskAIPanelPartsTest.cpp).

#include "ai/panel/DeckSummaries.h"

namespace panelparts {

class HeldDeckSummaries : public ai::panel::DeckSummaries
{
public:
    std::optional<ai::panel::DeckSummaryJob> job() const override { return heldJob; }
    QString phase() const override { return heldPhase; }
    bool isRunning() const override { return running; }
    void offerResumable(const QUuid &) override { }
    void pause() override { ++pauses; }
    void resume(study::AIStudyContext *study) override { resumedFor << study; }
    void retryFailedPages(study::AIStudyContext *study) override { retriedFor << study; }
    QDialog *presentPlanSheet(study::AIStudyContext *, const ai::AIConnection &, ai::AIModelTier, QWidget *) override
    {
        return nullptr;
    }

    void publish(std::optional<ai::panel::DeckSummaryJob> job, const QString &phase, bool isRunning)
    {
        heldJob = std::move(job);
        heldPhase = phase;
        running = isRunning;
        Q_EMIT changed();
    }

    std::optional<ai::panel::DeckSummaryJob> heldJob;
    QString heldPhase;
    bool running = false;
    int pauses = 0;
    QList<study::AIStudyContext *> resumedFor;
    QList<study::AIStudyContext *> retriedFor;
};

inline ai::panel::DeckSummaryJob deckJob(ai::panel::DeckSummaryJob::State state, qint64 batches, qint64 finished,
    bool unfinishedPages, const QString &coverage = QStringLiteral("Coverage: 12 pages selected \u00b7 9 summarised"))
{
    ai::panel::DeckSummaryJob job;
    job.state = state;
    job.batchCount = batches;
    job.finishedBatchCount = finished;
    job.coverageText = coverage;
    job.hasUnfinishedPages = unfinishedPages;
    return job;
}

} // namespace panelparts
