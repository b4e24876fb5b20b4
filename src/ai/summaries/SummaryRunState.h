#pragma once

// What one run of a summary job holds from its start to its end, handed from the map phase to the
// reduce and finishing step. Never stored. Thread: GUI thread.

#include "ai/client/ConversationScope.h"
#include "ai/foundation/AIConnection.h"
#include "ai/foundation/AIModelCapabilities.h"
#include "ai/grounding/SourceExtractor.h"
#include "ai/grounding/SourceRef.h"
#include "ai/summaries/SummaryJobRunner.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace ai::summaries {

struct SummaryRunState
{
    QPointer<SummaryJobRunner> runner;
    SummaryJobRunner::RunInputs inputs;
    AIConnection connection;
    AIModelCapabilities capabilities;
    std::shared_ptr<grounding::SourceExtractor> extractor; // none when the deck had none
    QString componentTitle;
    ConversationScope scope;
    std::optional<qint64> deckPageCount;

    bool cancelled() const { return inputs.cancel.isCancelled(); }
};

// The reduce stage and the finish: from a job whose map phase has ended (state `reducing`
// published, phase "Writing the summary").
QCoro::Task<> reduceAndFinish(SummaryRunState run, SummaryJob job);

} // namespace ai::summaries
