/*
 * Drives a summary job from its pending batches to the start of the reduce step. runSummaryJob()
 * checks that the connection, the consent and the open deck still fit the job, then repeats waves:
 * mark batches running, build and send one request for each, apply the replies, publish and save.
 * It works on its own copy of the job and hands changes to the runner through setJob(). During a
 * co_await the runner, the store or the deck may disappear or the job be replaced, so they are
 * held by guarded pointers and checked again afterwards.
 */
#include "SummaryRunLoop.h"

#include "ai/foundation/AIConnectionStore.h"
#include "ai/grounding/StudyGrounding.h"
#include "ai/summaries/SummaryRequests.h"
#include "ai/summaries/SummaryRunState.h"
#include "ai/summaries/SummaryTexts.h"

#include <type_traits>
#include <variant>

namespace ai::summaries {

namespace {

constexpr qint64 pageImageMaxBytes = 1'500'000;
constexpr double pageImageLongSide = 1568;

// A later event replaces the fields it carries and leaves the others, so figures are taken as
// totals and not added: output 100 and then 300 gives 300, and an input count sent earlier stays.
// However many events arrive, they count as one request.
AIUsage merged(std::optional<AIUsage> gathered, const AIUsage &event)
{
    AIUsage usage = gathered.value_or(AIUsage {});
    if (event.inputTokens)
        usage.inputTokens = event.inputTokens;
    if (event.outputTokens)
        usage.outputTokens = event.outputTokens;
    if (event.reasoningTokens)
        usage.reasoningTokens = event.reasoningTokens;
    if (event.cachedInputTokens)
        usage.cachedInputTokens = event.cachedInputTokens;
    if (event.costUSD)
        usage.costUSD = event.costUSD;
    usage.source = AIUsage::Source::reported;
    usage.requestCount = 1;
    return usage;
}

bool hasPendingBatch(const SummaryJob &job)
{
    return std::any_of(job.batches.cbegin(), job.batches.cend(),
        [](const SummaryBatch &batch) { return batch.state == SummaryBatch::State::pending; });
}

// Marks the batches while picking them, so a later wave does not pick them again. The returned
// positions link each reply to its batch.
QList<qsizetype> formWave(SummaryJob &job, qint64 size)
{
    QList<qsizetype> wave;
    for (qsizetype i = 0; i < job.batches.size() && wave.size() < size; ++i) {
        if (job.batches[i].state == SummaryBatch::State::pending) {
            job.batches[i].state = SummaryBatch::State::running;
            wave.append(i);
        }
    }
    return wave;
}

// A run stops quietly, leaving the job paused and saved with a sentence that says why.
void pauseWith(SummaryJobRunner &runner, const QString &phase)
{
    runner.pause();
    runner.setPhase(phase);
}

// The deck the job was planned on is still the one open: same component, same content.
bool stillShowsJob(const QPointer<study::AIStudyContext> &context, const SummaryJob &job)
{
    if (!context)
        return false;
    // The locator needs some page; only the component is read from the result.
    const grounding::SourceRef shown = grounding::sourceRef(*context, grounding::SourceLocator::page(1));
    if (shown.componentID != job.componentRef.componentID)
        return false;
    // A fingerprint missing on either side counts as no difference.
    return !(context->fingerprint() && job.componentRef.contentFingerprint
        && *context->fingerprint() != *job.componentRef.contentFingerprint);
}

// Ends the run with the job failed, published and saved.
void failJob(SummaryJobRunner &runner, SummaryJob job, const QString &phase, const core::CancelToken &cancel)
{
    job.state = JobState::failed;
    job.updatedAt = runner.now();
    runner.setJob(std::move(job));
    runner.setPhase(phase);
    runner.saveJob();
    runner.endRun(cancel);
}

} // namespace

// Parameters are taken by value so that the coroutine's frame owns them; a reference could dangle
// across a co_await.
QCoro::Task<ReplyOutcome> sendRequest(
    AIClient client, AIRequest request, AIConnection connection, QPointer<AIConnectionStore> connections)
{
    const QString accountKey = connections ? connections->accountKey() : QString();
    AIEventStream stream = client.stream(std::move(request), connection, accountKey);
    QString text;
    std::optional<AIUsage> usage;
    for (;;) {
        auto next = co_await stream.next();
        // An error turns the whole request into a failure, and the text and usage gathered so far
        // are dropped.
        if (!next)
            co_return ReplyOutcome::failure(std::move(next).error());
        if (!next->has_value())
            break;
        const AIStreamEvent &event = **next;
        if (const auto *delta = std::get_if<AIStreamEvent::TextDelta>(&event.value))
            text += delta->text;
        else if (const auto *reported = std::get_if<AIStreamEvent::Usage>(&event.value))
            usage = merged(usage, reported->usage);
        else if (const auto *adaptation = std::get_if<AIStreamEvent::Adaptation>(&event.value)) {
            if (connections)
                connections->recordObservedAdaptations(connection.id, adaptation->adaptations);
        }
    }
    co_return ReplyOutcome::success(std::move(text), usage);
}

QCoro::Task<AIRequest> makeMapRequest(QList<int> pages, QString model, AIConnection connection,
    AIModelCapabilities capabilities, std::shared_ptr<grounding::SourceExtractor> extractor, QString componentTitle)
{
    QList<AIContentPart> parts;
    for (int page : std::as_const(pages)) {
        std::optional<grounding::PageExtract> extract;
        if (extractor)
            extract = extractor->extract(page);
        // A page without an extract adds no part, though it still counts towards the output limit
        // below.
        if (!extract)
            continue;
        const QString title = requests::pageTitle(componentTitle, page, extract->printedLabel);
        parts.append(AIContentPart::text(requests::sourceBlock(page, title, extract->text)));
        if (!requests::wantsPageImage(*extract, capabilities))
            continue;
        const std::optional<grounding::SourceExtractor::PageImage> image
            = co_await grounding::SourceExtractor::pageJPEG(
                extractor->document(), extractor->structure(), page, pageImageMaxBytes, pageImageLongSide);
        // The source block is already in, so without an image the page still goes as text.
        if (!image)
            continue;
        parts.append(AIContentPart::text(requests::imageCaption(page)));
        parts.append(AIContentPart::image(image->jpeg, QStringLiteral("image/jpeg")));
    }
    const AIParameters parameters = requests::mapParameters(connection, capabilities, model, pages.size());
    co_return requests::mapRequest(std::move(parts), model, parameters);
}

QCoro::Task<> runSummaryJob(QPointer<SummaryJobRunner> runner, SummaryJobRunner::RunInputs inputs)
{
    const core::CancelToken cancel = inputs.cancel;
    if (!runner || cancel.isCancelled())
        co_return;
    if (!runner->job()) {
        runner->endRun(cancel);
        co_return;
    }
    SummaryJob job = *runner->job();
    AIConnectionStore *store = runner->connections();
    const std::optional<AIConnection> connection = store ? store->connection(job.connectionID) : std::nullopt;
    if (!connection) {
        // Left running, the job would read as paused only after a restart; say so now.
        pauseWith(*runner, texts::connectionRemoved());
        co_return;
    }
    // A resumed job skips the plan sheet: the host it goes to must still be the one agreed to.
    if (!connection->consent.covers(connection->host())) {
        pauseWith(*runner, texts::consentMissing());
        co_return;
    }
    const QPointer<study::AIStudyContext> context = inputs.context;
    // Must come before stillShowsJob(), which is false for changed content too but would only
    // pause the job. Here the job fails, as its plan and notes belong to the old content.
    if (context && context->fingerprint() && job.componentRef.contentFingerprint
        && *context->fingerprint() != *job.componentRef.contentFingerprint) {
        failJob(*runner, std::move(job), texts::documentChanged(), cancel);
        co_return;
    }
    // Past this check the context is not null, which the dereferences below rely on.
    if (!stillShowsJob(context, job)) {
        pauseWith(*runner, texts::deckNotOpen());
        co_return;
    }

    SummaryRunState run;
    run.runner = runner;
    run.inputs = inputs;
    run.connection = *connection;
    run.capabilities
        = AIModelCapabilities::resolve(*connection, job.model, store->catalogue().preset(connection->presetID));
    run.extractor = grounding::extractorOf(*context);
    // Without the deck's text every page would go out empty and come back as nothing to summarise.
    if (!run.extractor) {
        pauseWith(*runner, texts::deckNotOpen());
        co_return;
    }
    run.componentTitle = context->component().displayTitle();
    run.scope = grounding::scope(*context);
    run.deckPageCount = context->pageCount();
    const QPointer<AIConnectionStore> connections(store);

    qint64 waveSize = job.limits.effectiveConcurrency();
    // apply() can add split batches for pages a reply left out, so the loop asks for pending
    // batches instead of counting through a fixed list.
    while (hasPendingBatch(job)) {
        if (cancel.isCancelled())
            co_return;
        // Pages of another deck, or of none, would come back as NO_CONTENT and be lost.
        if (!stillShowsJob(run.inputs.context, job)) {
            pauseWith(*runner, texts::deckNotOpen());
            co_return;
        }
        const QList<qsizetype> wave = formWave(job, waveSize);
        // Published before the first co_await: the job is read back from the runner after the wave
        // and would otherwise return with these batches still pending.
        runner->setJob(job);
        runner->setPhase(texts::readingPages(job.finishedBatchCount() + 1, job.batches.size()));
        QList<mapwave::Result> results;
        for (qsizetype index : wave) {
            AIRequest request = co_await makeMapRequest(job.batches[index].pages, job.model, run.connection,
                run.capabilities, run.extractor, run.componentTitle);
            // Checked before runner->client() is used, because the runner can be destroyed during
            // the wait.
            if (!runner)
                co_return;
            ReplyOutcome outcome
                = co_await sendRequest(runner->client(), std::move(request), run.connection, connections);
            if (!runner)
                co_return;
            results.append({index, std::move(outcome)});
        }
        if (cancel.isCancelled() || !runner->job())
            co_return;
        // Another job was started meanwhile: these replies are not its own.
        if (runner->job()->id != job.id)
            co_return;
        // The runner's copy is the current one; going on with the local copy would undo changes
        // made to it during the waits.
        job = *runner->job();
        const std::shared_ptr<grounding::SourceExtractor> extractor = run.extractor;
        const AIModelCapabilities capabilities = run.capabilities;
        // Coverage is judged with the extractor and capabilities the request was built with, so
        // both follow the same image rule.
        const mapwave::Applied applied = mapwave::apply(job, results, [&](int page, const QString &note) {
            std::optional<grounding::PageExtract> extract;
            if (extractor)
                extract = extractor->extract(page);
            return requests::coverageFor(note, extract, capabilities);
        });
        // Stays at 1 until the loop ends; nothing raises it again.
        if (applied.rateLimited)
            waveSize = 1;
        job.updatedAt = runner->now();
        runner->setJob(job);
        runner->saveJob();
        // What is still pending fails, but notes already gathered go on to the summary below.
        if (applied.stopped) {
            mapwave::failPending(job);
            runner->setJob(job);
            break;
        }
    }

    if (cancel.isCancelled())
        co_return;
    // Also true when the noted pages hold nothing but the no-content marker: there is no text to
    // write a summary from.
    if (requests::noteSections(job.pages, job.pageNotes).isEmpty()) {
        failJob(*runner, std::move(job), texts::noPageSummarised(), cancel);
        co_return;
    }
    job.state = JobState::reducing;
    runner->setJob(job);
    runner->setPhase(texts::writingTheSummary());
    // The run and the job are moved away here, so nothing may use them afterwards.
    co_await reduceAndFinish(std::move(run), std::move(job));
}

} // namespace ai::summaries
