#include "LearningPositionStore.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace learning {

using core::Result;

namespace {

constexpr qint64 positionSchemaVersion = 1;

} // namespace

LearningPositionStore::LearningPositionStore(const std::optional<QString> &baseDirectory, LearningClock now,
    IdentifierMaker makeClientID, double minimumWriteInterval, QObject *parent)
    : LearningFileStore(baseDirectory,
        {QStringLiteral("positions.json"), QStringLiteral("positions"), {positionSchemaVersion}, positionSchemaVersion},
        std::move(now), std::move(makeClientID), parent),
      m_minimumWriteIntervalMs(std::isfinite(minimumWriteInterval) && minimumWriteInterval > 0
              ? qint64(std::llround(minimumWriteInterval * 1000))
              : 0)
{
    load();
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &LearningPositionStore::flushPending);
}

void LearningPositionStore::load()
{
    if (std::optional<LoadedList<ComponentLearningPosition>> loaded = loadList(&ComponentLearningPosition::fromJson))
        m_positions = normalisedPositions(loaded->items);
}

std::optional<ComponentLearningPosition> LearningPositionStore::position(const LearningPositionKey &key) const
{
    for (const ComponentLearningPosition &p : m_positions) {
        if (p.isLive() && p.key() == key)
            return p;
    }
    return std::nullopt;
}

QList<ComponentLearningPosition> LearningPositionStore::positionsForLernit(
    qint64 lernitID, std::optional<qint64> courseID) const
{
    QList<ComponentLearningPosition> found;
    for (const ComponentLearningPosition &p : m_positions) {
        if (p.isLive() && p.lernitID == lernitID && p.courseID == courseID)
            found.append(p);
    }
    return found;
}

QList<ComponentLearningPosition> LearningPositionStore::recent(qsizetype limit) const
{
    if (limit < 1)
        return {};
    QList<ComponentLearningPosition> open;
    for (const ComponentLearningPosition &p : m_positions) {
        if (p.isLive() && !p.isComplete())
            open.append(p);
    }
    std::stable_sort(
        open.begin(), open.end(), [](const ComponentLearningPosition &a, const ComponentLearningPosition &b) {
            if (a.lastOpenedAt != b.lastOpenedAt)
                return a.lastOpenedAt > b.lastOpenedAt;
            return a.updatedAt > b.updatedAt;
        });
    if (open.size() > limit)
        open.resize(limit);
    return open;
}

LearningPositionStore::ProgressCounts LearningPositionStore::progressCounts() const
{
    ProgressCounts counts;
    for (const ComponentLearningPosition &p : m_positions) {
        if (!p.isLive())
            continue;
        ++counts.started;
        if (p.isComplete())
            ++counts.completed;
    }
    return counts;
}

LearningPositionStore::PositionResult LearningPositionStore::recordVideoProgress(const LearningPositionKey &key,
    const catalogue::LernitComponent &component, Write write, double seconds, std::optional<double> durationSeconds)
{
    return update(key, component, write, [&](ComponentLearningPosition &p, const QDateTime &now) {
        return p.applyVideoProgress(seconds, durationSeconds, now);
    });
}

LearningPositionStore::PositionResult LearningPositionStore::recordDocumentPage(const LearningPositionKey &key,
    const catalogue::LernitComponent &component, Write write, qint64 page, std::optional<qint64> pageCount)
{
    return update(key, component, write,
        [&](ComponentLearningPosition &p, const QDateTime &now) { return p.applyDocumentPage(page, pageCount, now); });
}

LearningPositionStore::PositionResult LearningPositionStore::setManualCompletion(
    const LearningPositionKey &key, const catalogue::LernitComponent &component, Write write, std::optional<bool> value)
{
    return update(key, component, write,
        [&](ComponentLearningPosition &p, const QDateTime &now) { return p.applyManualCompletion(value, now); });
}

LearningPositionStore::PositionResult LearningPositionStore::update(
    const LearningPositionKey &key, const catalogue::LernitComponent &component, Write write, const Change &change)
{
    if (std::optional<LearningPersistenceError> refused = refusal())
        return core::fail(*refused);
    const QDateTime now = this->now();

    // The search looks at deleted-marked positions too: a report for their key changes them in
    // place, and they stay hidden.
    const auto found = std::find_if(m_positions.cbegin(), m_positions.cend(),
        [&key](const ComponentLearningPosition &p) { return p.key() == key; });
    QList<ComponentLearningPosition> changedList = m_positions;
    ComponentLearningPosition changed;
    if (found != m_positions.cend()) {
        const ComponentLearningPosition &stored = *found;
        changed = stored;
        if (!change(changed, now)) {
            if (write == Write::Now && m_hasUnwrittenChanges) {
                if (Result<void, QString> written = writeList(m_positions); !written)
                    return core::fail(LearningPersistenceError::writeFailed(written.error()));
            }
            return stored;
        }
        changed.restoreInvariants(stored);
        changedList[found - m_positions.cbegin()] = changed;
    } else {
        changed = ComponentLearningPosition::make(key, component, makeClientID(), now);
        const ComponentLearningPosition fresh = changed;
        change(changed, now);
        changed.restoreInvariants(fresh);
        changedList.append(changed);
    }

    if (write == Write::WhenDue && !writeIsDue(now)) {
        m_positions = std::move(changedList);
        m_hasUnwrittenChanges = true;
        emit positionsChanged();
        return changed;
    }
    if (Result<void, QString> written = writeList(changedList); !written) {
        // The list stays as before this call. Changes that were already pending in it stay
        // pending: they are still not in the file and the next write must carry them.
        const LearningPersistenceError error = LearningPersistenceError::writeFailed(written.error());
        setPersistenceError(error);
        return core::fail(error);
    }
    m_positions = std::move(changedList);
    emit positionsChanged();
    return changed;
}

bool LearningPositionStore::writeIsDue(const QDateTime &now) const
{
    if (!m_lastWriteAt)
        return true;
    const qint64 elapsed = m_lastWriteAt->msecsTo(now);
    // A clock set back (elapsed below zero) must not hold writes back until it catches up.
    return elapsed < 0 || elapsed >= m_minimumWriteIntervalMs;
}

Result<void, QString> LearningPositionStore::writeList(const QList<ComponentLearningPosition> &list)
{
    QList<ComponentLearningPosition> sorted = list;
    sortByStorageKey(sorted);
    QJsonArray array;
    for (const ComponentLearningPosition &p : std::as_const(sorted))
        array.append(p.toJson());
    if (Result<void, QString> written = file().write(writtenVersion(), array); !written)
        return written;
    m_hasUnwrittenChanges = false;
    m_lastWriteAt = now();
    return {};
}

Result<void, LearningPersistenceError> LearningPositionStore::flush()
{
    if (!m_hasUnwrittenChanges)
        return {};
    if (std::optional<LearningPersistenceError> refused = refusal())
        return core::fail(*refused);
    if (Result<void, QString> written = writeList(m_positions); !written)
        return core::fail(LearningPersistenceError::writeFailed(written.error()));
    return {};
}

void LearningPositionStore::flushPending()
{
    core::discardResult(flush(), "flush() publishes its own failure");
}

Result<void, core::FileError> LearningPositionStore::reset()
{
    if (Result<void, core::FileError> removed = file().remove(); !removed)
        return removed;
    const bool hadPositions = !m_positions.isEmpty();
    m_positions.clear();
    m_hasUnwrittenChanges = false;
    m_lastWriteAt.reset();
    clearPersistenceState();
    if (hadPositions)
        emit positionsChanged();
    return {};
}

} // namespace learning
