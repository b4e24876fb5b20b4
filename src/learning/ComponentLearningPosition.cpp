/*
 * Turns playback, page and opening reports into changes of one stored position, and moves
 * positions to and from JSON. The two progress methods share one path: clean the input, compare it
 * with the stored fields, let updateDerivedCompletion judge the new values, and set the dates only
 * when something differed. A repeated report therefore changes nothing, not even lastOpenedAt.
 * Lists are reduced to one position per key and put in storage order.
 */
#include "ComponentLearningPosition.h"

#include "LearningJson.h"
#include "Revision.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace learning {

using core::json::Read;

namespace {

// A 200-second video counts as completed once its furthest point reaches 190 seconds.
constexpr double completionThreshold = 0.95;

// Infinity would pass the "> 0" test alone, and dividing a finite time by it would hold the
// progress at 0.
bool isValidDuration(std::optional<double> duration)
{
    return duration && std::isfinite(*duration) && *duration > 0;
}

// A video time a file can hold: finite and not negative, else 0 (minus zero included).
double playableTime(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

// Writes only when the value differs and returns that difference, from which the callers build
// their own result. NaN never equals itself and would count as a change on each report, so video
// times go through playableTime first.
template <class T> bool assign(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

ComponentLearningPosition ComponentLearningPosition::make(const LearningPositionKey &key,
    const catalogue::LernitComponent &component, const QUuid &clientID, const QDateTime &now)
{
    ComponentLearningPosition p;
    p.clientID = clientID;
    p.courseID = key.courseID;
    p.lernitID = key.lernitID;
    p.componentID = key.componentID;
    p.kind = positionKindOf(component);
    // Stored in lower case without outer spaces; restoreInvariants later keeps this text fixed.
    p.componentType = component.type.toLower().trimmed();
    p.contentVersion = component.version;
    p.lastOpenedAt = now;
    p.createdAt = now;
    p.updatedAt = now;
    return p;
}

// Works on the stored values as they are, which fromJson does not range-check, so bad lengths and
// results are handled here again.
std::optional<double> ComponentLearningPosition::progressFraction() const
{
    double fraction = 0;
    switch (kind) {
    case LearningPositionKind::Video:
        // Written as a negated "> 0" so that a NaN length also gives no fraction.
        if (!videoDurationSeconds || !(*videoDurationSeconds > 0))
            return std::nullopt;
        fraction = videoFurthestSeconds.value_or(0) / *videoDurationSeconds;
        break;
    case LearningPositionKind::Document:
        if (!documentPageCount || *documentPageCount <= 0)
            return std::nullopt;
        // With a known count but no page yet, the learner counts as being on page 1: 1 of 10 gives
        // 0.1.
        fraction = double(documentPage.value_or(1)) / double(*documentPageCount);
        break;
    case LearningPositionKind::Other:
        return std::nullopt;
    }
    if (std::isnan(fraction) || fraction < 0)
        return 0.0;
    // The furthest point can lie beyond the length when a later report brings a shorter one: 120
    // of 100 seconds gives 1.2, shown as 1.
    return std::min(fraction, 1.0);
}

bool ComponentLearningPosition::applyVideoProgress(
    double seconds, std::optional<double> durationSeconds, const QDateTime &now)
{
    // A report of 130 seconds in a 120-second video is stored as 120. With no usable duration in
    // this report the time is not capped, even if an older length is stored.
    double resume = playableTime(seconds);
    const bool durationKnown = isValidDuration(durationSeconds);
    if (durationKnown)
        resume = std::min(resume, *durationSeconds);
    // Seeking back moves the resume point only; the furthest point never falls here.
    const double furthest = std::max(resume, videoFurthestSeconds.value_or(0));

    // The "|=" form runs each assignment even after one has reported a change; "||" would skip the
    // remaining fields.
    bool changed = assign(kind, LearningPositionKind::Video);
    changed |= assign(videoResumeSeconds, std::optional<double>(resume));
    changed |= assign(videoFurthestSeconds, std::optional<double>(furthest));
    // Only a usable duration is stored: NaN, infinity, 0 and negative ones leave the stored one.
    if (durationKnown)
        changed |= assign(videoDurationSeconds, durationSeconds);
    // Must follow the assignments, because it reads the kind, furthest point and duration just
    // stored.
    changed |= updateDerivedCompletion();
    if (!changed)
        return false;
    // Set after the test, so that a new date alone does not count as a change.
    lastOpenedAt = now;
    markChanged(*this, now);
    return true;
}

// Pages count from 1: page 0 becomes 1, and page 12 of 10 becomes 10. A missing count, or one
// below 1, leaves the stored count in place. Unlike a video's furthest point, the page may go
// back, and the progress fraction goes back with it.
bool ComponentLearningPosition::applyDocumentPage(qint64 page, std::optional<qint64> pageCount, const QDateTime &now)
{
    const bool countKnown = pageCount && *pageCount >= 1;
    qint64 clamped = std::max<qint64>(page, 1);
    if (countKnown)
        clamped = std::min(clamped, *pageCount);

    bool changed = assign(kind, LearningPositionKind::Document);
    changed |= assign(documentPage, std::optional<qint64>(clamped));
    if (countKnown)
        changed |= assign(documentPageCount, pageCount);
    changed |= updateDerivedCompletion();
    if (!changed)
        return false;
    lastOpenedAt = now;
    markChanged(*this, now);
    return true;
}

// The value has three states: true and false both override the derived completion in isComplete,
// while none removes the mark and lets the derived value count again. lastOpenedAt stays, since
// marking is not opening.
bool ComponentLearningPosition::applyManualCompletion(std::optional<bool> value, const QDateTime &now)
{
    if (!assign(manualCompletion, value))
        return false;
    markChanged(*this, now);
    return true;
}

bool ComponentLearningPosition::applyOpened(const catalogue::LernitComponent &component, const QDateTime &now)
{
    bool changed = false;
    if (component.version != contentVersion) {
        // New content: the old progress says nothing about it. The learner's own mark and the
        // last known length stay.
        contentVersion = component.version;
        // The resume point, the furthest point and the page go together with derivedCompletion,
        // which updateDerivedCompletion could not turn off by itself. With a kept length,
        // progressFraction then gives 0 for a video and the share of page 1 for a document.
        videoResumeSeconds.reset();
        videoFurthestSeconds.reset();
        documentPage.reset();
        derivedCompletion = false;
        markChanged(*this, now);
        changed = true;
    }
    if (lastOpenedAt != now) {
        lastOpenedAt = now;
        markChanged(*this, now);
        changed = true;
    }
    return changed;
}

// Returns true only on the call that turns completion on, so callers can add the result to their
// own change flag.
bool ComponentLearningPosition::updateDerivedCompletion()
{
    // Once reached, completion survives paging back or a longer duration reported later.
    if (derivedCompletion)
        return false;
    bool reached = false;
    switch (kind) {
    case LearningPositionKind::Video:
        reached = videoDurationSeconds && *videoDurationSeconds > 0
            && videoFurthestSeconds.value_or(0) >= completionThreshold * *videoDurationSeconds;
        break;
    case LearningPositionKind::Document:
        // A one-page document is complete with its first page report.
        reached = documentPageCount && *documentPageCount > 0 && documentPage.value_or(1) >= *documentPageCount;
        break;
    case LearningPositionKind::Other:
        break;
    }
    derivedCompletion = reached;
    return reached;
}

// The revision, dates other than createdAt, and the learner's mark are left as the change set
// them.
void ComponentLearningPosition::restoreInvariants(const ComponentLearningPosition &before)
{
    clientID = before.clientID;
    courseID = before.courseID;
    lernitID = before.lernitID;
    componentID = before.componentID;
    componentType = before.componentType;
    createdAt = before.createdAt;
    if (videoResumeSeconds)
        videoResumeSeconds = playableTime(*videoResumeSeconds);
    if (videoFurthestSeconds)
        videoFurthestSeconds = playableTime(*videoFurthestSeconds);
    // A duration that was removed stays removed; only a present but invalid one is replaced,
    // possibly by none.
    if (videoDurationSeconds && !isValidDuration(videoDurationSeconds))
        videoDurationSeconds = before.videoDurationSeconds;
}

QJsonObject ComponentLearningPosition::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("clientID"), json::uuidText(clientID));
    json::insertInteger(o, QStringLiteral("courseID"), courseID);
    o.insert(QStringLiteral("lernitID"), QJsonValue(lernitID));
    o.insert(QStringLiteral("componentID"), QJsonValue(componentID));
    o.insert(QStringLiteral("kind"), rawValue(kind));
    o.insert(QStringLiteral("componentType"), componentType);
    json::insertString(o, QStringLiteral("contentVersion"), contentVersion);
    json::insertNumber(o, QStringLiteral("videoResumeSeconds"), videoResumeSeconds);
    json::insertNumber(o, QStringLiteral("videoFurthestSeconds"), videoFurthestSeconds);
    json::insertNumber(o, QStringLiteral("videoDurationSeconds"), videoDurationSeconds);
    json::insertInteger(o, QStringLiteral("documentPage"), documentPage);
    json::insertInteger(o, QStringLiteral("documentPageCount"), documentPageCount);
    json::insertDate(o, QStringLiteral("lastOpenedAt"), lastOpenedAt);
    // Left out when unset, so that "no mark" stays distinct from a mark of false.
    if (manualCompletion)
        o.insert(QStringLiteral("manualCompletion"), *manualCompletion);
    o.insert(QStringLiteral("derivedCompletion"), derivedCompletion);
    json::insertDate(o, QStringLiteral("createdAt"), createdAt);
    json::insertDate(o, QStringLiteral("updatedAt"), updatedAt);
    o.insert(QStringLiteral("revision"), QJsonValue(revision));
    json::insertDate(o, QStringLiteral("deletedAt"), deletedAt);
    return o;
}

Read<ComponentLearningPosition> ComponentLearningPosition::fromJson(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(QJsonObject object, core::json::asObject(value));
    const QJsonObject &o = object;
    ComponentLearningPosition p;
    p.clientID = CORE_TRY_VALUE(json::requiredUuid(o, u"clientID"));
    p.courseID = CORE_TRY_VALUE(core::json::optionalInteger(o, u"courseID"));
    p.lernitID = CORE_TRY_VALUE(core::json::requiredInteger(o, u"lernitID"));
    p.componentID = CORE_TRY_VALUE(core::json::requiredInteger(o, u"componentID"));
    {
        CORE_TRY_ASSIGN(QString raw, core::json::requiredString(o, u"kind"));
        const std::optional<LearningPositionKind> kind = learningPositionKindFromRawValue(raw);
        // An unknown kind fails the whole position instead of falling back to Other, which would
        // lose the meaning of its progress fields.
        if (!kind)
            return core::fail(core::DecodeError::dataCorrupted(QStringLiteral("kind"),
                QStringLiteral("Cannot initialize LearningPositionKind from invalid String value ") + raw));
        p.kind = *kind;
    }
    p.componentType = CORE_TRY_VALUE(core::json::requiredString(o, u"componentType"));
    p.contentVersion = CORE_TRY_VALUE(core::json::optionalString(o, u"contentVersion"));
    p.videoResumeSeconds = CORE_TRY_VALUE(core::json::optionalNumber(o, u"videoResumeSeconds"));
    p.videoFurthestSeconds = CORE_TRY_VALUE(core::json::optionalNumber(o, u"videoFurthestSeconds"));
    p.videoDurationSeconds = CORE_TRY_VALUE(core::json::optionalNumber(o, u"videoDurationSeconds"));
    p.documentPage = CORE_TRY_VALUE(core::json::optionalInteger(o, u"documentPage"));
    p.documentPageCount = CORE_TRY_VALUE(core::json::optionalInteger(o, u"documentPageCount"));
    p.lastOpenedAt = CORE_TRY_VALUE(json::requiredDate(o, u"lastOpenedAt"));
    p.manualCompletion = CORE_TRY_VALUE(core::json::optionalBool(o, u"manualCompletion"));
    p.derivedCompletion = CORE_TRY_VALUE(core::json::requiredBool(o, u"derivedCompletion"));
    p.createdAt = CORE_TRY_VALUE(json::requiredDate(o, u"createdAt"));
    p.updatedAt = CORE_TRY_VALUE(json::requiredDate(o, u"updatedAt"));
    p.revision = CORE_TRY_VALUE(core::json::requiredInteger(o, u"revision"));
    p.deletedAt = CORE_TRY_VALUE(json::optionalDate(o, u"deletedAt"));
    return p;
}

// The hash holds places in `kept`, which stay valid because a winner overwrites the loser in place
// and nothing is removed before the sort.
QList<ComponentLearningPosition> normalisedPositions(const QList<ComponentLearningPosition> &positions)
{
    QList<ComponentLearningPosition> kept;
    QHash<LearningPositionKey, qsizetype> indexByKey;
    for (const ComponentLearningPosition &p : positions) {
        const auto found = indexByKey.constFind(p.key());
        if (found == indexByKey.constEnd()) {
            indexByKey.insert(p.key(), kept.size());
            kept.append(p);
            continue;
        }
        ComponentLearningPosition &current = kept[*found];
        // Both comparisons are strict, so a full tie keeps the earlier entry. Revisions 4, 5, 5
        // with equal dates leave the second entry.
        if (p.revision > current.revision || (p.revision == current.revision && p.updatedAt > current.updatedAt))
            current = p;
    }
    sortByStorageKey(kept);
    return kept;
}

// Sorts pairs of key text and old place, then builds the list from those places. Text order puts
// "10" before "9".
void sortByStorageKey(QList<ComponentLearningPosition> &positions)
{
    // Each key's text once, not once per comparison.
    QList<std::pair<QString, qsizetype>> keys;
    keys.reserve(positions.size());
    for (qsizetype i = 0; i < positions.size(); ++i)
        keys.append({positions.at(i).key().storageKey(), i});
    // Stable, so positions with equal keys keep their order when the list was not normalised
    // first.
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ComponentLearningPosition> sorted;
    sorted.reserve(positions.size());
    for (const auto &key : std::as_const(keys))
        sorted.append(positions.at(key.second));
    // Replaced only after the copying, which still reads the old list by index.
    positions = std::move(sorted);
}

} // namespace learning
