#pragma once

// A run loop for the runner tests that does nothing but wait for its cancellation.

#include "ai/summaries/SummaryJobRunner.h"
#include "core/HttpClient.h"

#include <chrono>
#include <memory>

namespace summary_test {

// A run loop that does nothing but wait for its cancellation; `runs` counts the tasks started and
// `live` the ones not yet ended.
struct WaitingLoop
{
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    std::shared_ptr<int> live = std::make_shared<int>(0);

    ai::summaries::SummaryJobRunner::RunLoop loop() const
    {
        return [runs = runs, live = live](QPointer<ai::summaries::SummaryJobRunner>,
                   ai::summaries::SummaryJobRunner::RunInputs inputs) { return wait(runs, live, inputs.cancel); };
    }

    static QCoro::Task<> wait(std::shared_ptr<int> runs, std::shared_ptr<int> live, core::CancelToken cancel)
    {
        ++*runs;
        ++*live;
        while (!cancel.isCancelled())
            co_await core::sleepFor(std::chrono::milliseconds(5), cancel);
        --*live;
    }
};

} // namespace summary_test
