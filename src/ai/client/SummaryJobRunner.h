#pragma once

// SummaryJobRunner: runs deck summaries as resumable jobs. It publishes the job, its phase text
// and running flag, keeps the account folder its job files go to, and pauses a running job.
//
// Thread: GUI thread. Ownership: the connection store is borrowed and must outlive the runner.
// Signals: jobChanged, phaseTextChanged, isRunningChanged, each only on a real change.
// Cancels: pause() cancels the run task.

#include "AIClient.h"
#include "SummaryJob.h"
#include "core/CancelToken.h"

#include <QObject>
#include <QString>

#include <optional>

namespace ai {

class AIConnectionStore;

class SummaryJobRunner : public QObject
{
    Q_OBJECT
public:
    SummaryJobRunner(AIClient client, AIConnectionStore *connections, QString directory, QObject *parent = nullptr);

    const std::optional<SummaryJob> &job() const { return m_job; }
    const QString &phaseText() const { return m_phaseText; }
    bool isRunning() const { return m_isRunning; }
    const QString &directory() const { return m_directory; }
    const AIClient &client() const { return m_client; }
    bool hasRunTask() const { return m_runTask.has_value(); }

    void setDirectory(const QString &directory) { m_directory = directory; }
    void setJob(std::optional<SummaryJob> job);
    // The task that runs the current job (its cancel token); the runner is running from now on.
    void setRunTask(core::CancelToken task);

    // Cancels and forgets the run task; a running or reducing job becomes paused with its running
    // batches pending again, and is published and saved (a failed save is ignored).
    void pause();

    QString jobFilePath(const QUuid &id) const;

Q_SIGNALS:
    void jobChanged();
    void phaseTextChanged();
    void isRunningChanged();

private:
    void setRunning(bool running);

    AIClient m_client;
    AIConnectionStore *m_connections;
    QString m_directory;
    std::optional<SummaryJob> m_job;
    QString m_phaseText;
    bool m_isRunning = false;
    std::optional<core::CancelToken> m_runTask;
};

} // namespace ai
