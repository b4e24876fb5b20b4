#pragma once

// RunnerDeckSummaries: the Ask-AI panel's view of the deck-summary runner, over the one runner of
// the AI services: the runner's published job as the card reads it (state, batch counts, coverage
// line, unfinished pages), its phase line and running flag; Cancel, Resume and Retry go to the
// runner with the services' conversation store; the plan sheet opens over the runner and the
// services' stores.
//
// Resume starts the job as shown only while nothing runs (the runner would otherwise pause the
// run first). offerResumable publishes the conversation's newest resumable job, only when the
// runner holds none; when that conversation has none and is the open one, it takes over the newest
// resumable job of the same deck left by a conversation that was never saved.
//
// Thread: GUI thread. Ownership: the services are borrowed and must outlive this object. Signals:
// changed() after each change the runner publishes (job, phase or running flag).

#include "ai/panel/DeckSummaries.h"

namespace ai {
class AIServices;
}

namespace ai::summaries {
struct SummaryJob;
}

namespace app {

class RunnerDeckSummaries : public ai::panel::DeckSummaries
{
    Q_OBJECT
public:
    explicit RunnerDeckSummaries(ai::AIServices &services, QObject *parent = nullptr);

    // The card's view of a runner's job.
    static ai::panel::DeckSummaryJob cardJob(const ai::summaries::SummaryJob &job);

    std::optional<ai::panel::DeckSummaryJob> job() const override;
    QString phase() const override;
    bool isRunning() const override;
    void offerResumable(const QUuid &conversationID) override;
    void pause() override;
    void resume(study::AIStudyContext *study) override;
    void retryFailedPages(study::AIStudyContext *study) override;
    QDialog *presentPlanSheet(study::AIStudyContext *study, const ai::AIConnection &connection, ai::AIModelTier tier,
        QWidget *presenter) override;

private:
    ai::AIServices &m_services;
};

} // namespace app
