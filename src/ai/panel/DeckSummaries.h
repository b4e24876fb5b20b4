#pragma once

// DeckSummaries: what the Ask-AI panel sees of the deck-summary runner and may ask of it. The runner
// and its plan sheet live on a floor above the panel, so the app hands the panel an object of this
// interface: the job shown with its progress, the runner's phase line and running flag, the three
// actions of the deck-summary card, the offer of a resumable job at start-up and the plan sheet.
//
// Thread: GUI thread. Ownership: the app owns the object; it outlives every panel. Signals:
// changed() after the job, the phase or the running flag changed.

#include "ai/foundation/AIConnection.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class QDialog;
class QWidget;

namespace study {
class AIStudyContext;
}

namespace ai::panel {

// The runner's published job as the card reads it.
struct DeckSummaryJob
{
    enum class State { planned, running, paused, reducing, complete, partial, cancelled, failed };

    State state = State::planned;
    qint64 batchCount = 0;
    qint64 finishedBatchCount = 0;
    QString coverageText;
    bool hasUnfinishedPages = false;

    bool operator==(const DeckSummaryJob &) const = default;
};

class DeckSummaries : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<DeckSummaryJob> job() const = 0;
    virtual QString phase() const = 0;
    virtual bool isRunning() const = 0;

    // When the runner holds no job: the conversation's newest resumable job becomes the job shown,
    // not started.
    virtual void offerResumable(const QUuid &conversationID) = 0;
    virtual void pause() = 0;
    // Starts the job as shown again, skipping no page.
    virtual void resume(study::AIStudyContext *study) = 0;
    virtual void retryFailedPages(study::AIStudyContext *study) = 0;
    // Opens the plan sheet (window-modal over `presenter`) for the connection's model of `tier`.
    virtual QDialog *presentPlanSheet(
        study::AIStudyContext *study, const AIConnection &connection, AIModelTier tier, QWidget *presenter) = 0;

Q_SIGNALS:
    void changed();
};

} // namespace ai::panel
