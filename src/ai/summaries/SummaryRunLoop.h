#pragma once

// The body of a summary job's run task: reads the deck in waves of map requests, applies each
// wave's replies to the job as it then stands and saves it, then condenses the page notes in one
// reduce request (or group by group, then once more) and finishes the job with a question and its
// summary answer in the job's conversation.
//
// Thread: GUI thread. Ownership: the run keeps its own references to the deck's extractor and
// document, so a viewer that closes or moves on leaves nothing freed behind; it re-checks the
// runner, the study context and the conversation store after every wait. Cancels: the run's token
// (pause(), quitting); a cancelled run returns at its next check without publishing or saving.

#include "ai/client/AIClient.h"
#include "ai/foundation/AIConnection.h"
#include "ai/foundation/AIModelCapabilities.h"
#include "ai/foundation/AIRequest.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/summaries/SummaryJobRunner.h"
#include "ai/summaries/SummaryMapWave.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

namespace ai::summaries {

// The run loop handed to SummaryJobRunner::setRunLoop.
QCoro::Task<> runSummaryJob(QPointer<SummaryJobRunner> runner, SummaryJobRunner::RunInputs inputs);

// One streamed request, its text deltas and usage gathered (a usage field an event carries
// replaces the gathered one); adaptations are recorded on the connection when the store is still
// there. Never throws: a failed stream is a failure outcome.
QCoro::Task<ReplyOutcome> sendRequest(
    AIClient client, AIRequest request, AIConnection connection, QPointer<AIConnectionStore> connections);

// The map request of one batch: a SOURCE block per page the extractor has, with a page image where
// the text is thin and the model takes images, then the map instruction.
QCoro::Task<AIRequest> makeMapRequest(QList<int> pages, QString model, AIConnection connection,
    AIModelCapabilities capabilities, std::shared_ptr<grounding::SourceExtractor> extractor, QString componentTitle);

} // namespace ai::summaries
