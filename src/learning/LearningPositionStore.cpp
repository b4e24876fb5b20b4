#include "LearningPositionStore.h"

#include "Revision.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <vector>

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
    // Only the newest `limit` are copied: Home asks for one on every video report, over thousands.
    std::vector<const ComponentLearningPosition *> open;
    for (const ComponentLearningPosition &p : m_positions) {
        if (p.isLive() && !p.isComplete())
            open.push_back(&p);
    }
    // Ties keep list order (the pointers' order), as a stable sort would.
    const auto newer = [](const ComponentLearningPosition *a, const ComponentLearningPosition *b) {
        if (a->lastOpenedAt != b->lastOpenedAt)
            return a->lastOpenedAt > b->lastOpenedAt;
        if (a->updatedAt != b->updatedAt)
            return a->updatedAt > b->updatedAt;
        return a < b;
    };
    const auto kept = open.begin() + std::min<qsizetype>(limit, qsizetype(open.size()));
    std::partial_sort(open.begin(), kept, open.end(), newer);
    QList<ComponentLearningPosition> newest;
    newest.reserve(kept - open.begin());
    for (auto it = open.begin(); it != kept; ++it)
        newest.append(**it);
    return newest;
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
    const auto mark
        = [&](ComponentLearningPosition &p, const QDateTime &now) { return p.applyManualCompletion(value, now); };
    PositionResult marked = update(key, component, write, mark);
    if (!marked)
        return marked;
    // The mark is the learner's word on the component itself: opened from a course or from
    // anywhere else, it must read the same, so every other course key of it takes the mark too.
    QList<LearningPositionKey> others;
    for (const ComponentLearningPosition &p : std::as_const(m_positions)) {
        if (p.lernitID == key.lernitID && p.componentID == key.componentID && p.courseID != key.courseID)
            others.append(p.key());
    }
    for (const LearningPositionKey &other : std::as_const(others)) {
        if (PositionResult result = update(other, component, write, mark); !result)
            return core::fail(result.error());
    }
    return marked;
}

namespace {

bool isSibling(const ComponentLearningPosition &p, const ComponentLearningPosition &of)
{
    return p.lernitID == of.lernitID && p.componentID == of.componentID && p.courseID != of.courseID;
}

} // namespace

void LearningPositionStore::startFromSiblings(ComponentLearningPosition &fresh) const
{
    for (const ComponentLearningPosition &p : m_positions) {
        if (!p.isLive() || !isSibling(p, fresh))
            continue;
        if (p.manualCompletion && !fresh.manualCompletion)
            fresh.manualCompletion = p.manualCompletion;
        if (p.derivedCompletion && p.contentVersion == fresh.contentVersion)
            fresh.derivedCompletion = true;
    }
}

void LearningPositionStore::spreadDerivedCompletion(
    QList<ComponentLearningPosition> &list, const ComponentLearningPosition &completed, const QDateTime &now)
{
    for (ComponentLearningPosition &p : list) {
        if (!isSibling(p, completed) || p.derivedCompletion || p.contentVersion != completed.contentVersion)
            continue;
        p.derivedCompletion = true;
        p.updatedAt = now;
        p.revision = nextRevision(p.revision);
    }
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
    const qsizetype index = found == m_positions.cend() ? -1 : found - m_positions.cbegin();
    ComponentLearningPosition changed;
    if (index >= 0) {
        const ComponentLearningPosition &stored = m_positions.at(index);
        changed = stored;
        if (!change(changed, now)) {
            if (write == Write::Now && m_hasUnwrittenChanges) {
                if (Result<void, QString> written = writeList(m_positions); !written)
                    return core::fail(LearningPersistenceError::writeFailed(written.error()));
            }
            return stored;
        }
        changed.restoreInvariants(stored);
    } else {
        changed = ComponentLearningPosition::make(key, component, makeClientID(), now);
        // A component first opened under another course key starts as complete as it is there.
        startFromSiblings(changed);
        const ComponentLearningPosition fresh = changed;
        change(changed, now);
        changed.restoreInvariants(fresh);
    }
    // Completion reached by progress holds for the same content under every course key; where
    // to resume stays the course's own.
    const bool completedNow = changed.derivedCompletion && (index < 0 || !m_positions.at(index).derivedCompletion);

    // A report that waits for its write changes the list in place: a video reports every second,
    // and a copy of thousands of positions each time would be paid on the GUI thread.
    if (write == Write::WhenDue && !writeIsDue(now)) {
        if (index >= 0)
            m_positions[index] = changed;
        else
            m_positions.append(changed);
        if (completedNow)
            spreadDerivedCompletion(m_positions, changed, now);
        m_hasUnwrittenChanges = true;
        Q_EMIT positionsChanged();
        return changed;
    }
    // A write works on a copy, so a failed one leaves the list as it was.
    QList<ComponentLearningPosition> changedList = m_positions;
    if (index >= 0)
        changedList[index] = changed;
    else
        changedList.append(changed);
    if (completedNow)
        spreadDerivedCompletion(changedList, changed, now);
    if (Result<void, QString> written = writeList(changedList); !written) {
        // The list stays as before this call. Changes that were already pending in it stay
        // pending: they are still not in the file and the next write must carry them.
        const LearningPersistenceError error = LearningPersistenceError::writeFailed(written.error());
        setPersistenceError(error);
        return core::fail(error);
    }
    m_positions = std::move(changedList);
    Q_EMIT positionsChanged();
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
    CORE_TRY(file().write(writtenVersion(), array));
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
    CORE_TRY(file().remove());
    const bool hadPositions = !m_positions.isEmpty();
    m_positions.clear();
    m_hasUnwrittenChanges = false;
    m_lastWriteAt.reset();
    clearPersistenceState();
    if (hadPositions)
        Q_EMIT positionsChanged();
    return {};
}

} // namespace learning
