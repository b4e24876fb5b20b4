/*
 * Translates between the deck-summary runner and the Ask-AI panel's card. No job state is kept
 * here: the queries read the runner anew, and its three signals are all passed on as changed(),
 * the cue to read again. offerResumable() can fill an empty runner with an earlier job, which
 * resume() then starts again with the study context and the conversation store.
 */
#include "RunnerDeckSummaries.h"

#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "ai/summaries/views/SummaryPlanSheet.h"

namespace app {

using ai::panel::DeckSummaryJob;
using ai::summaries::JobState;

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// newly added JobState. A value outside the list ends at the last line and shows as failed.
DeckSummaryJob::State cardState(JobState state)
{
    switch (state) {
    case JobState::planned:
        return DeckSummaryJob::State::planned;
    case JobState::running:
        return DeckSummaryJob::State::running;
    case JobState::paused:
        return DeckSummaryJob::State::paused;
    case JobState::reducing:
        return DeckSummaryJob::State::reducing;
    case JobState::complete:
        return DeckSummaryJob::State::complete;
    case JobState::partial:
        return DeckSummaryJob::State::partial;
    case JobState::cancelled:
        return DeckSummaryJob::State::cancelled;
    case JobState::failed:
        return DeckSummaryJob::State::failed;
    }
    return DeckSummaryJob::State::failed;
}

} // namespace

RunnerDeckSummaries::RunnerDeckSummaries(ai::AIServices &services, QObject *parent)
    : ai::panel::DeckSummaries(parent), m_services(services)
{
    ai::summaries::SummaryJobRunner *runner = &m_services.jobs();
    // A braced list in a range-for needs elements of one type, so these signals must share a
    // signature; one with other parameters needs its own connect().
    for (auto signal : {&ai::summaries::SummaryJobRunner::jobChanged, &ai::summaries::SummaryJobRunner::phaseChanged,
             &ai::summaries::SummaryJobRunner::isRunningChanged})
        connect(runner, signal, this, &DeckSummaries::changed);
}

// Copies figures and texts into a separate value, so a card already handed out does not follow the
// job's later progress.
DeckSummaryJob RunnerDeckSummaries::cardJob(const ai::summaries::SummaryJob &job)
{
    DeckSummaryJob card;
    card.state = cardState(job.state);
    card.batchCount = job.batches.size();
    card.finishedBatchCount = job.finishedBatchCount();
    card.coverageText = job.coverageText();
    card.hasUnfinishedPages = job.hasUnfinishedPages();
    return card;
}

std::optional<DeckSummaryJob> RunnerDeckSummaries::job() const
{
    const std::optional<ai::summaries::SummaryJob> &job = m_services.jobs().job();
    if (!job)
        return std::nullopt;
    return cardJob(*job);
}

QString RunnerDeckSummaries::phase() const
{
    return m_services.jobs().phase();
}

bool RunnerDeckSummaries::isRunning() const
{
    return m_services.jobs().isRunning();
}

void RunnerDeckSummaries::offerResumable(const QUuid &conversationID)
{
    ai::summaries::SummaryJobRunner &runner = m_services.jobs();
    // A job in whatever state blocks the offer, finished ones included, so the card on show is not
    // replaced.
    if (runner.job())
        return;
    const QList<ai::summaries::SummaryJob> jobs = runner.resumableJobs(conversationID);
    if (!jobs.isEmpty()) {
        // Takes the first entry, so offering the newest job rests on resumableJobs() listing that
        // one first.
        runner.setJob(jobs.first());
        return;
    }
    // A summary started before the conversation had a message is kept under a conversation that
    // was never saved; the open conversation of the same deck takes it over, so it is not lost.
    const ai::conversations::AIConversationStore &store = m_services.conversations();
    const std::optional<ai::conversations::AIConversation> &current = store.currentConversation();
    // The search below uses the open conversation's scope. Without this check, a request for
    // another conversation could be given a job that belongs to the wrong deck.
    if (!current || current->id != conversationID)
        return;
    // The predicate is true for conversations whose jobs must stay where they are: the one asked
    // about and those with a saved file. With A open, B saved and C never saved, it gives true,
    // true and false, so only a job under C may be taken over.
    std::optional<ai::summaries::SummaryJob> stranded = runner.strandedJob(current->scope,
        [&store, &conversationID](const QUuid &id) { return id == conversationID || store.hasConversationFile(id); });
    if (stranded)
        runner.adoptJob(std::move(*stranded), conversationID);
}

void RunnerDeckSummaries::pause()
{
    m_services.jobs().pause();
}

void RunnerDeckSummaries::resume(study::AIStudyContext *study)
{
    ai::summaries::SummaryJobRunner &runner = m_services.jobs();
    // The job must be tested before start() below, which dereferences the optional.
    if (!runner.job() || runner.isRunning())
        return;
    runner.start(*runner.job(), study, &m_services.conversations());
}

void RunnerDeckSummaries::retryFailedPages(study::AIStudyContext *study)
{
    m_services.jobs().retryFailedPages(study, &m_services.conversations());
}

QDialog *RunnerDeckSummaries::presentPlanSheet(
    study::AIStudyContext *study, const ai::AIConnection &connection, ai::AIModelTier tier, QWidget *presenter)
{
    ai::summaries::SummaryPlanSheet::Inputs inputs;
    inputs.study = study;
    inputs.connection = connection;
    inputs.tier = tier;
    // The sheet gets the same runner this object listens to, so what it changes there comes back
    // to the panel through changed().
    inputs.jobs = &m_services.jobs();
    inputs.conversations = &m_services.conversations();
    inputs.connections = &m_services.connections();
    return ai::summaries::SummaryPlanSheet::present(std::move(inputs), presenter);
}

} // namespace app
