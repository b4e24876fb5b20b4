#include "SummaryJobRunner.h"

#include "ai/foundation/AIFileStore.h"
#include "core/Publish.h"

#include <QDir>

namespace ai {

SummaryJobRunner::SummaryJobRunner(AIClient client, AIConnectionStore *connections, QString directory, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_connections(connections), m_directory(std::move(directory))
{ }

QString SummaryJobRunner::jobFilePath(const QUuid &id) const
{
    return QDir(m_directory)
        .filePath(QStringLiteral("jobs/") + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("/job.json"));
}

void SummaryJobRunner::setJob(std::optional<SummaryJob> job)
{
    core::publish(this, &SummaryJobRunner::jobChanged, m_job, std::move(job));
}

void SummaryJobRunner::setRunTask(core::CancelToken task)
{
    m_runTask = std::move(task);
    setRunning(true);
}

void SummaryJobRunner::pause()
{
    if (m_runTask) {
        m_runTask->cancel();
        m_runTask.reset();
    }
    if (m_job) {
        SummaryJob paused = *m_job;
        if (paused.pause()) {
            setJob(paused);
            // The paused state is what a later run resumes from; a failed write keeps it in memory.
            (void)AIFileStore::writeFile(jobFilePath(paused.id), paused.toJson());
        }
    }
    setRunning(false);
}

void SummaryJobRunner::setRunning(bool running)
{
    core::publish(this, &SummaryJobRunner::isRunningChanged, m_isRunning, running);
}

} // namespace ai
