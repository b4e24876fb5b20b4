// The job object of a job file, and the repairs made while reading one.

#include "ai/foundation/AIJson.h"
#include "ai/summaries/SummaryJob.h"
#include "ai/summaries/SummaryTexts.h"
#include "core/JsonRead.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <limits>

namespace ai::summaries {

namespace {

using aijson::Read;

// A page number key: decimal digits naming a page from 1 to the largest int.
Read<int> pageKey(const QString &key, const QString &within)
{
    // Parsed as 64 bits and then range-checked, so that a large number is refused and not wrapped
    // by the cast: "12" gives 12, while "0" and "2147483648" fail. `within` names the enclosing
    // object in the error.
    const std::optional<qint64> number = core::json::parseDecimalInteger(key);
    if (!number || *number < 1 || *number > std::numeric_limits<int>::max())
        return core::fail(core::DecodeError::dataCorrupted(key, QStringLiteral("not a page number")).within(within));
    return int(*number);
}

Read<QMap<int, PageCoverage>> readLedger(const QJsonObject &object)
{
    CORE_TRY_ASSIGN(const QJsonObject entries, core::json::requiredObject(object, u"ledger"));
    QMap<int, PageCoverage> ledger;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        CORE_TRY_ASSIGN(const int page, pageKey(it.key(), QStringLiteral("ledger")));
        // A value that is not a string takes the same path as an unknown string: both end the read
        // with an error and do not fall back to pending.
        const std::optional<PageCoverage> coverage
            = it.value().isString() ? pageCoverageFromRaw(it.value().toString()) : std::nullopt;
        if (!coverage)
            return core::fail(core::DecodeError::dataCorrupted(it.key(), QStringLiteral("unknown coverage"))
                                  .within(QStringLiteral("ledger")));
        ledger.insert(page, *coverage);
    }
    return ledger;
}

Read<QMap<int, QString>> readNotes(const QJsonObject &object)
{
    CORE_TRY_ASSIGN(const QJsonObject entries, core::json::requiredObject(object, u"pageNotes"));
    QMap<int, QString> notes;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        CORE_TRY_ASSIGN(const int page, pageKey(it.key(), QStringLiteral("pageNotes")));
        // Only the type is checked; an empty string is accepted as a note.
        if (!it.value().isString())
            return core::fail(core::DecodeError::typeMismatch(it.key(), QStringLiteral("a string"))
                                  .within(QStringLiteral("pageNotes")));
        notes.insert(page, it.value().toString());
    }
    return notes;
}

Read<QList<int>> readPages(const QJsonObject &object)
{
    CORE_TRY_ASSIGN(const QJsonArray array, core::json::requiredArray(object, u"pages"));
    QList<int> pages;
    pages.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        // JSON has one number type, so a fraction has to be ruled out as well as a value outside
        // the range. Order and repeats are accepted here and put right in repair. The error
        // carries the position in the array.
        const std::optional<qint64> number = core::json::wholeNumber(array.at(i));
        if (!number || *number < 1 || *number > std::numeric_limits<int>::max())
            return core::fail(
                core::DecodeError::dataCorrupted(QStringLiteral("pages"), QStringLiteral("not a page number"))
                    .within(i));
        pages << int(*number);
    }
    return pages;
}

Read<SummaryBatch> readBatch(const QJsonValue &value)
{
    CORE_TRY_ASSIGN(const QJsonObject object, core::json::asObject(value));
    return SummaryBatch::fromJson(object);
}

// What the file may hold that the job's rules exclude, made sound without losing a page.
void repair(SummaryJob &job)
{
    // std::unique drops only equal neighbours, so the sort has to come first: 5, 3, 5 becomes 3,
    // 5, 5 and then 3, 5.
    std::sort(job.pages.begin(), job.pages.end());
    job.pages.erase(std::unique(job.pages.begin(), job.pages.end()), job.pages.end());
    const QSet<int> pages(job.pages.cbegin(), job.pages.cend());
    // `pages` decides what belongs to the job. With pages 3 and 5, a ledger entry for 9 goes, and
    // so does a note for 9.
    job.ledger.removeIf([&](const auto &entry) { return !pages.contains(entry.key()); });
    job.pageNotes.removeIf([&](const auto &entry) { return !pages.contains(entry.key()); });
    for (int page : std::as_const(job.pages)) {
        // Pending makes hasUnfinishedPages true, so a page the ledger had lost counts as work
        // still to do and not as done.
        if (!job.ledger.contains(page))
            job.ledger.insert(page, PageCoverage::pending);
    }
    QSet<qint64> ids;
    // Taken before the loop, over all batches, so that a new id cannot meet one further down the
    // list. Ids 0, 1, 1, 4 start `next` at 5 and become 0, 1, 5, 4: the first holder keeps its id.
    qint64 next = job.highestBatchID() + 1;
    for (SummaryBatch &batch : job.batches) {
        // A batch that loses all its pages this way stays in the list, with its id and state.
        batch.pages.removeIf([&](int page) { return !pages.contains(page); });
        if (ids.contains(batch.id))
            batch.id = next++;
        ids.insert(batch.id);
    }
}

// An object keyed by the pages in decimal. The keys go in in the object's own (text) order: each
// insert then lands at the end, where numeric order would shift the entries of a large job each time.
template <class T, class F> QJsonObject keyedByPage(const QMap<int, T> &map, F &&value)
{
    // The entries point into `map`, which spares copying long notes; the map must stay unchanged
    // until the object is filled.
    QList<std::pair<QString, const T *>> entries;
    entries.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries.emplaceBack(QString::number(it.key()), &it.value());
    // Text order differs from page order: pages 1, 2, 10 go in as "1", "10", "2".
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QJsonObject object;
    for (const auto &[key, entry] : std::as_const(entries))
        object.insert(key, value(*entry));
    return object;
}

} // namespace

// Fails when the component reference cannot be written or when one of the two dates is invalid. A
// key added here has to be read in fromJson as well, and a required one makes files written before
// it unreadable.
core::Result<QJsonObject, core::json::EncodeError> SummaryJob::toJson() const
{
    CORE_TRY_ASSIGN(const QJsonObject ref, componentRef.toJson());
    QJsonArray pageNumbers;
    for (int page : pages)
        pageNumbers.append(page);
    QJsonArray batchArray;
    for (const SummaryBatch &batch : batches)
        batchArray.append(batch.toJson());
    QJsonObject ledgerObject = keyedByPage(ledger, [](PageCoverage coverage) { return rawValue(coverage); });
    QJsonObject notesObject = keyedByPage(pageNotes, [](const QString &note) { return note; });

    QJsonObject o;
    o.insert(u"schemaVersion", schemaVersion);
    o.insert(u"id", aijson::uuidText(id));
    o.insert(u"conversationID", aijson::uuidText(conversationID));
    o.insert(u"componentRef", ref);
    o.insert(u"pages", pageNumbers);
    o.insert(u"style", rawValue(style));
    o.insert(u"connectionID", aijson::uuidText(connectionID));
    o.insert(u"connectionName", connectionName);
    o.insert(u"model", model);
    o.insert(u"strategy", strategy.toJson());
    o.insert(u"state", rawValue(state));
    o.insert(u"batches", batchArray);
    o.insert(u"ledger", ledgerObject);
    o.insert(u"pageNotes", notesObject);
    o.insert(u"limits", limits.toJson());
    o.insert(u"usage", usage.toJson());
    o.insert(u"requestsMade", requestsMade);
    o.insert(u"retriesUsed", retriesUsed);
    // Left out, not written as null, until the job has an answer message.
    if (resultMessageID)
        o.insert(u"resultMessageID", aijson::uuidText(*resultMessageID));
    o.insert(u"estimatedInputTokens", estimatedInputTokens);
    o.insert(u"estimatedOutputTokens", estimatedOutputTokens);
    // Tested before either date is converted, so an invalid one ends in an error and not in a file
    // with a meaningless time.
    if (!createdAt.isValid() || !updatedAt.isValid())
        return core::fail(core::json::EncodeError {QStringLiteral("a job date is not valid")});
    o.insert(u"createdAt", aijson::dateValue(createdAt));
    o.insert(u"updatedAt", aijson::dateValue(updatedAt));
    return o;
}

// Reads strictly first and repairs afterwards. Each CORE_TRY_VALUE leaves with the error of the
// first key that is missing or wrong, and since `job` is local, a half-read job never gets out.
core::Result<SummaryJob, core::DecodeError> SummaryJob::fromJson(const QJsonObject &o)
{
    SummaryJob job;
    // Kept as found and not compared here; jobfiles::load turns down a job whose version is above
    // the current one.
    job.schemaVersion = CORE_TRY_VALUE(core::json::requiredInteger(o, u"schemaVersion"));
    job.id = CORE_TRY_VALUE(aijson::requiredUuid(o, QStringLiteral("id")));
    job.conversationID = CORE_TRY_VALUE(aijson::requiredUuid(o, QStringLiteral("conversationID")));
    const QJsonObject ref = CORE_TRY_VALUE(core::json::requiredObject(o, u"componentRef"));
    job.componentRef = CORE_TRY_VALUE(grounding::SourceRef::fromJson(ref));
    job.pages = CORE_TRY_VALUE(readPages(o));
    job.style = CORE_TRY_VALUE(
        aijson::requiredEnum<practice::SummaryStyle>(o, QStringLiteral("style"), &summaryStyleFromRaw));
    job.connectionID = CORE_TRY_VALUE(aijson::requiredUuid(o, QStringLiteral("connectionID")));
    job.connectionName = CORE_TRY_VALUE(core::json::requiredString(o, u"connectionName"));
    job.model = CORE_TRY_VALUE(core::json::requiredString(o, u"model"));
    const QJsonObject strategy = CORE_TRY_VALUE(core::json::requiredObject(o, u"strategy"));
    job.strategy = CORE_TRY_VALUE(SummaryStrategy::fromJson(strategy));
    job.state = CORE_TRY_VALUE(aijson::requiredEnum<JobState>(o, QStringLiteral("state"), &jobStateFromRaw));
    const QJsonArray batches = CORE_TRY_VALUE(core::json::requiredArray(o, u"batches"));
    job.batches = CORE_TRY_VALUE(core::json::readArray<SummaryBatch>(batches, &readBatch));
    // Ledger, notes and batches are read without regard to `pages`; whether they fit together is
    // settled in repair.
    job.ledger = CORE_TRY_VALUE(readLedger(o));
    job.pageNotes = CORE_TRY_VALUE(readNotes(o));
    const QJsonObject limits = CORE_TRY_VALUE(core::json::requiredObject(o, u"limits"));
    job.limits = CORE_TRY_VALUE(JobLimits::fromJson(limits));
    const QJsonObject usage = CORE_TRY_VALUE(core::json::requiredObject(o, u"usage"));
    job.usage = CORE_TRY_VALUE(AIUsage::fromJson(usage));
    job.requestsMade = CORE_TRY_VALUE(core::json::requiredInteger(o, u"requestsMade"));
    job.retriesUsed = CORE_TRY_VALUE(core::json::requiredInteger(o, u"retriesUsed"));
    // The one key read as optional at this level, matching the one that toJson may leave out.
    job.resultMessageID = CORE_TRY_VALUE(aijson::optionalUuid(o, QStringLiteral("resultMessageID")));
    job.estimatedInputTokens = CORE_TRY_VALUE(core::json::requiredInteger(o, u"estimatedInputTokens"));
    job.estimatedOutputTokens = CORE_TRY_VALUE(core::json::requiredInteger(o, u"estimatedOutputTokens"));
    job.createdAt = CORE_TRY_VALUE(aijson::requiredDate(o, QStringLiteral("createdAt")));
    job.updatedAt = CORE_TRY_VALUE(aijson::requiredDate(o, QStringLiteral("updatedAt")));
    // Has to come last, as it compares the pages with the ledger, the notes and the batches, which
    // must all be read by then.
    repair(job);
    return job;
}

} // namespace ai::summaries
