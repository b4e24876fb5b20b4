// The reduce stage and the finish of a summary job run.

#include "ai/conversations/AIConversationStore.h"
#include "ai/foundation/AIConnectionStore.h"
#include "ai/grounding/CitationValidator.h"
#include "ai/grounding/SourceChunk.h"
#include "ai/grounding/SourcePack.h"
#include "ai/grounding/TokenEstimate.h"
#include "ai/summaries/SummaryRequests.h"
#include "ai/summaries/SummaryRunLoop.h"
#include "ai/summaries/SummaryRunState.h"
#include "ai/summaries/SummaryTexts.h"

#include <algorithm>

namespace ai::summaries {

namespace {

using conversations::AIMessage;

// The pages whose notes go into the reduce, in the job's order.
QList<int> notedPages(const SummaryJob &job)
{
    // Must give one page for each section that requests::noteSections makes, in the same order:
    // reduceAndFinish cuts the pages of a group out of this list by position. With pages 1, 2, 3,
    // a note for 1 and the no-content marker for 2, the result is just 1, since 3 has no entry at
    // all.
    QList<int> pages;
    for (int page : job.pages) {
        const auto note = job.pageNotes.constFind(page);
        if (note != job.pageNotes.cend() && note.value() != requests::noContentMarker())
            pages.append(page);
    }
    return pages;
}

// Only pages whose notes reached the summary are documented: a citation of a page the model never
// read must not pass the check.
grounding::SourcePack makeSourcePack(const SummaryRunState &run, const SummaryJob &job, const QList<int> &pagesRead)
{
    grounding::SourcePack pack;
    pack.id = run.runner->makeID();
    pack.createdAt = run.runner->now();
    // first() and last() need a list that is not empty, so a job without pages is described as
    // page 1 to 1.
    const int first = job.pages.isEmpty() ? 1 : job.pages.first();
    const int last = job.pages.isEmpty() ? 1 : job.pages.last();
    pack.scopeDescription = requests::packScope(first, last, run.componentTitle);
    for (int page : pagesRead) {
        std::optional<grounding::PageExtract> extract;
        // The page text is read again here, as the job keeps notes and not extracts. Without an
        // extractor, or for a page that yields nothing, no chunk is made: pages 3, 5, 8 with 5
        // unreadable give the chunks p3 and p8.
        if (run.extractor)
            extract = run.extractor->extract(page);
        if (!extract)
            continue;
        // Each chunk gets its own copy of the component reference, narrowed from the job's page
        // range to the one page.
        grounding::SourceRef ref = job.componentRef;
        ref.locator = grounding::SourceLocator::page(page);
        grounding::SourceChunk chunk = grounding::SourceChunk::make(QStringLiteral("p") + QString::number(page), ref,
            QStringLiteral("page ") + QString::number(page), extract->text, extract->method, extract->quality);
        chunk.printedLabel = extract->printedLabel;
        pack.chunks.append(std::move(chunk));
    }
    pack.selection = grounding::SelectionMode::explicitPages();
    pack.estimatedTokens = job.estimatedInputTokens;
    pack.deckPageCount = run.deckPageCount;
    pack.includesImages = false;
    pack.notices = {job.coverageText()};
    return pack;
}

// Fills the fields that a good and a failed answer share; finish adds the text or error, state,
// badge, usage and notes. The kind carries the job id, which is what existingAnswer looks for on a
// resume.
AIMessage answerShell(const SummaryRunState &run, const SummaryJob &job, const grounding::SourcePack &pack)
{
    AIMessage answer;
    answer.id = run.runner->makeID();
    answer.role = AIRole::assistant;
    answer.kind = conversations::MessageKind::summary(job.id);
    answer.sourcePackID = pack.id;
    answer.connectionID = run.connection.id;
    answer.connectionName = run.connection.name;
    answer.endpointHost = run.connection.host();
    answer.requestedModel = job.model;
    answer.task = requests::taskLabel();
    answer.createdAt = run.runner->now();
    return answer;
}

// The learner's side of the exchange, built as already complete. Its kind is plain chat, so
// existingAnswer cannot take it for the summary. The attachment label counts all pages of the job,
// not only those whose notes were used.
AIMessage questionMessage(
    const SummaryRunState &run, const SummaryJob &job, const grounding::SourcePack &pack, const QString &label)
{
    AIMessage question;
    question.id = run.runner->makeID();
    question.role = AIRole::user;
    question.text = requests::questionText(label, job.style);
    question.state = conversations::AIMessageState::Complete;
    question.kind = conversations::MessageKind::chat();
    question.sourcePackID = pack.id;
    question.grounding = grounding::GroundingBadge::GeneralKnowledge;
    AIUsage empty;
    empty.source = AIUsage::Source::reported;
    question.usage = empty;
    question.attachmentLabels = {requests::attachmentLabel(job.pages.size())};
    question.task = requests::taskLabel();
    question.createdAt = run.runner->now();
    return question;
}

// The summary answer of this job already in its conversation: a run killed after the messages
// were saved but before the job was.
std::optional<AIMessage> existingAnswer(const conversations::AIConversationStore *store, const SummaryJob &job)
{
    if (!store)
        return std::nullopt;
    // The open conversation is searched only when the store has none under the job's id, because
    // finish may have had to put the messages there.
    std::optional<conversations::AIConversation> conversation = store->conversation(job.conversationID);
    if (!conversation && store->currentConversation())
        conversation = store->currentConversation();
    if (!conversation)
        return std::nullopt;
    for (const AIMessage &message : std::as_const(conversation->messages)) {
        if (message.role == AIRole::assistant && message.kind == conversations::MessageKind::summary(job.id))
            return message;
    }
    return std::nullopt;
}

// Ends the job on the answer it already has, without a new request.
void finishOnExisting(SummaryRunState &run, SummaryJob job, const AIMessage &answer)
{
    SummaryJobRunner &runner = *run.runner;
    const bool failed = answer.state == conversations::AIMessageState::Failed;
    // A failed answer leaves the job partial even when every page was summarised, and a pending or
    // failed page does so beside a good answer.
    job.state = failed || job.hasUnfinishedPages() ? JobState::partial : JobState::complete;
    job.resultMessageID = answer.id;
    job.updatedAt = runner.now();
    // saveJob takes no job, so the changed copy is handed to the runner first.
    runner.setJob(job);
    runner.saveJob();
    runner.setPhase(job.state == JobState::complete ? texts::summaryComplete() : texts::partialSummary());
    runner.endRun(run.inputs.cancel);
}

// What the reduce stage hands to finish. When every group failed, `sent` stays false, `pagesRead`
// is empty and `final` holds the error of the last group.
struct Reduced
{
    ReplyOutcome final;
    bool sent = false; // the final request went out
    QList<int> pagesRead; // pages whose notes reached the final request
    QList<int> pagesDropped; // pages of groups whose reply failed
};

// Turns the outcome, good or bad, into the answer message, the job's final state and the saved
// file. A failure is also stored as an answer, so the conversation shows why there is no summary.
void finish(SummaryRunState &run, SummaryJob job, const Reduced &reduced, const QString &label)
{
    SummaryJobRunner &runner = *run.runner;
    // Group requests that succeeded were counted as they ran; the final one is added here, whether
    // its reply was good or not.
    if (reduced.sent)
        job.requestsMade += 1;
    const grounding::SourcePack pack = makeSourcePack(run, job, reduced.pagesRead);
    AIMessage answer = answerShell(run, job, pack);
    const bool dropped = !reduced.pagesDropped.isEmpty();
    if (!reduced.final.succeeded()) {
        // An outcome that did not succeed must carry an error, as it is read without a check.
        const AIError &error = *reduced.final.error;
        answer.state = conversations::AIMessageState::Failed;
        const QString message = error.message();
        answer.error
            = AIErrorSummary {error.kind(), message.isEmpty() ? error.kind() : message, error.providerDetail()};
        answer.grounding = grounding::GroundingBadge::CourseMaterial;
        job.state = JobState::partial;
    } else {
        if (reduced.final.usage)
            job.usage = job.usage.adding(*reduced.final.usage);
        // The pack holds the pages that a citation may name, so it has to be built before this
        // check. The checked text is stored in place of the raw reply.
        const grounding::CitationValidator::Checked checked = grounding::CitationValidator::validate(
            reduced.final.text, &pack, grounding::CitationValidator::Support::Rate);
        answer.text = checked.text;
        answer.citations = checked.citations;
        answer.removedCitationCount = checked.removedCount;
        answer.state = conversations::AIMessageState::Complete;
        // The badge follows what survived the check: with five chunks and two citations that were
        // both removed it is AttachedNoCitations; without any chunk it is GeneralKnowledge.
        answer.grounding = pack.chunks.isEmpty() ? grounding::GroundingBadge::GeneralKnowledge
            : checked.citations.isEmpty()        ? grounding::GroundingBadge::AttachedNoCitations
                                                 : grounding::GroundingBadge::CourseMaterial;
        // The ledger knows nothing of dropped groups: their pages still count as summarised there,
        // so `dropped` has to be asked for separately.
        job.state = job.hasUnfinishedPages() || dropped ? JobState::partial : JobState::complete;
    }
    // Set after both branches so that the final reply's usage is in it. This is the total for the
    // job, not for the last request.
    answer.usage = job.usage;
    answer.adaptationNotes = {job.coverageText()};
    if (dropped)
        answer.adaptationNotes.append(texts::pagesLeftOut(reduced.pagesDropped.size(), reduced.pagesDropped));
    job.resultMessageID = answer.id;
    job.updatedAt = runner.now();

    // The messages land before the job is saved finished: a run killed in between finds its answer
    // on resume instead of asking again.
    conversations::AIConversationStore *store = run.inputs.conversations;
    // They go to the conversation the job was started from, whichever one the learner has open now;
    // only when that one cannot take them do they go to the open one.
    if (store) {
        const AIMessage question = questionMessage(run, job, pack, label);
        // A null id skips the append and goes straight to the open conversation.
        if (job.conversationID.isNull()
            || !store->appendToConversation(job.conversationID, run.scope, {question, answer}, pack)) {
            store->ensureConversation(run.scope);
            // The pack is stored with the question; the answer refers to it by sourcePackID only.
            store->appendMessage(question, pack);
            store->appendMessage(answer);
        }
    }
    runner.setJob(job);
    runner.saveJob();
    runner.setPhase(job.state == JobState::complete ? texts::summaryComplete() : texts::partialSummary());
    runner.endRun(run.inputs.cancel);
}

} // namespace

// Condenses the notes in one request, or in groups and then a final one when they are too long.
// `run` and `job` are taken by value because the coroutine still uses them after the caller has
// moved on.
QCoro::Task<> reduceAndFinish(SummaryRunState run, SummaryJob job)
{
    // The runner can be destroyed while a request is awaited. The QPointer then turns null, so it
    // is tested after each co_await before the runner is used again.
    const QPointer<SummaryJobRunner> runner = run.runner;
    const QPointer<AIConnectionStore> connections = runner->connections();
    const QString label = requests::pagesLabel(job.pages);
    const QList<int> pages = notedPages(job);
    const QStringList sections = requests::noteSections(job.pages, job.pageNotes);
    const QString joined = sections.join(QStringLiteral("\n\n"));
    const AIParameters parameters = run.connection.parameters;
    Reduced reduced;

    if (const std::optional<AIMessage> answer = existingAnswer(run.inputs.conversations, job)) {
        finishOnExisting(run, std::move(job), *answer);
        co_return;
    }

    QStringList partials;
    QString finalNotes = joined;
    if (grounding::estimateTokens(joined) > requests::reduceBudget(run.capabilities.contextWindowTokens)) {
        const QList<QStringList> groups = requests::groups(sections);
        std::optional<AIError> lastError;
        qsizetype at = 0;
        for (const QStringList &group : groups) {
            // With sections grouped 3 and 2 over the pages 1, 2, 4, 7, 9, the first group takes 1,
            // 2, 4 and `at` moves to 3, so the second takes 7, 9. `at` must advance for failed
            // groups too.
            const QList<int> groupPages = pages.mid(at, group.size());
            at += group.size();
            // Groups use the detailed instruction whatever the job's style; the style is applied
            // once, in the final request.
            AIRequest request = requests::reduceRequest(label, group.join(QStringLiteral("\n\n")),
                requests::detailedInstruction(), job.model, parameters, requests::groupOutputFloor);
            const ReplyOutcome outcome
                = co_await sendRequest(runner->client(), std::move(request), run.connection, connections);
            if (!runner)
                co_return;
            // A failed group does not stop the others. Its pages are remembered so that finish can
            // name them in the answer and mark the job partial.
            if (outcome.succeeded()) {
                partials.append(outcome.text);
                job.requestsMade += 1;
                if (outcome.usage)
                    job.usage = job.usage.adding(*outcome.usage);
                reduced.pagesRead.append(groupPages);
            } else {
                lastError = outcome.error;
                reduced.pagesDropped.append(groupPages);
            }
            if (run.cancelled())
                co_return;
        }
        // Nothing to condense: a final request over nothing would invent a summary.
        if (partials.isEmpty() && lastError) {
            reduced.final = ReplyOutcome::failure(*lastError);
            finish(run, std::move(job), reduced, label);
            co_return;
        }
        // One good group is enough to go on; the final request then sees the partial summaries
        // instead of the page notes.
        finalNotes = partials.join(QStringLiteral("\n\n"));
    } else {
        reduced.pagesRead = pages;
    }
    AIRequest request = requests::reduceRequest(
        label, finalNotes, requests::instruction(job.style), job.model, parameters, requests::outputFloor(job.style));
    reduced.final = co_await sendRequest(runner->client(), std::move(request), run.connection, connections);
    // The null test has to come first. A run cancelled while the final reply was on its way ends
    // without messages, and that reply is discarded.
    if (!runner || run.cancelled())
        co_return;
    reduced.sent = true;
    finish(run, std::move(job), reduced, label);
}

} // namespace ai::summaries
