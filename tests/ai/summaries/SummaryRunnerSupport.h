#pragma once

// The summary runner as the AI services build it, over a temporary support root, with fixed
// times and ids, and a deck open in a real study context for planning.

#include "SummaryJobSamples.h"
#include "WaitingRunLoop.h"
#include "ai/client/AITransport.h"
#include "ai/foundation/InMemoryAICredentialVault.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/SummaryJobFiles.h"
#include "support/Settle.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace summary_test {

class RunnerFixture : public testing::Test
{
protected:
    RunnerFixture()
    {
        ai::AIServices::Parts parts;
        parts.vault = std::make_unique<ai::InMemoryAICredentialVault>();
        parts.transport = &m_transport;
        parts.supportRoot = m_folder.filePath(QStringLiteral("support"));
        parts.cachesRoot = m_folder.filePath(QStringLiteral("caches"));
        m_services = std::make_unique<ai::AIServices>(std::move(parts));
        runner().setClock([] { return at(1'700'000'500); },
            [] { return QUuid(QStringLiteral("{0a0b0c0d-0000-4000-8000-000000000001}")); });
    }
    ~RunnerFixture() override
    {
        if (m_services)
            runner().pause();
        EXPECT_TRUE(test::waitForDetachedWork());
    }

    ai::summaries::SummaryJobRunner &runner() const { return m_services->jobs(); }
    QString directory() const { return runner().directory(); }
    QString fileOf(const ai::summaries::SummaryJob &job) const
    {
        return ai::summaries::jobfiles::jobFilePath(directory(), job.conversationID, job.id);
    }
    // The job's file once every save made so far has landed.
    std::optional<ai::summaries::SummaryJob> onDisk(const ai::summaries::SummaryJob &job) const
    {
        runner().waitForWrites();
        return ai::summaries::jobfiles::load(fileOf(job));
    }

    QTemporaryDir m_folder;
    ai::AITransport m_transport;
    std::unique_ptr<ai::AIServices> m_services;
};

} // namespace summary_test
