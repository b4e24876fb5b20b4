// Planning a job: the pages are read on the device through the deck's extractor, then batched.

#include "ai/foundation/AIConnectionStore.h"
#include "ai/foundation/AIModelCapabilities.h"
#include "ai/grounding/StudyGrounding.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "ai/summaries/SummaryPlanning.h"

#include <algorithm>

namespace ai::summaries {

QCoro::Task<std::optional<SummaryJobRunner::Plan>> SummaryJobRunner::plan(int first, int last,
    practice::SummaryStyle style, AIConnection connection, AIModelTier tier, QPointer<study::AIStudyContext> context,
    QUuid conversationID, JobLimits limits, core::CancelToken cancel)
{
    if (!context)
        co_return std::nullopt;
    // The run keeps its own reference: the context may drop the extractor while pages are read.
    const std::shared_ptr<grounding::SourceExtractor> extractor = grounding::extractorOf(*context);
    if (!extractor)
        co_return std::nullopt;
    const int clampedLast = std::min(std::max(last, 1), extractor->pageCount());
    const int clampedFirst = std::max(first, 1);
    if (clampedFirst > clampedLast)
        co_return std::nullopt;
    // The reference names the component shown now, with the range as the learner asked for it.
    const grounding::SourceRef componentRef
        = grounding::sourceRef(*context, grounding::SourceLocator::pageRange(first, last));

    // Repeated lines first (for decks of five or more pages), a yield after every 20th page and
    // one cache write at the end are the extractor's range rules.
    const QPointer<SummaryJobRunner> self(this);
    const QList<grounding::PageExtract> extracts = co_await extractor->extractPages(clampedFirst, clampedLast, cancel);
    if (!self)
        co_return std::nullopt;

    planning::Request request;
    request.style = style;
    request.connectionID = connection.id;
    request.connectionName = connection.name;
    request.model = connection.model(tier);
    std::optional<AIProviderPreset> preset;
    if (m_connections)
        preset = m_connections->catalogue().preset(connection.presetID);
    request.capabilities = AIModelCapabilities::resolve(connection, request.model, preset);
    request.conversationID = conversationID;
    request.componentRef = componentRef;
    request.limits = limits;
    request.jobID = m_makeID();
    request.now = m_now();
    co_return planning::plan(extracts, request);
}

} // namespace ai::summaries
