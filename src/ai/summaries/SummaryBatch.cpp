/*
 * Saves one batch of a summary job as a JSON object and reads it back. Reading is strict: the
 * first field that is missing or malformed ends it with a decode error, and no partly filled batch
 * is returned. The state travels as text, and stateFromRaw compares against rawValue, so the names
 * are spelled in one place only.
 */
#include "SummaryBatch.h"

#include "ai/foundation/AIJson.h"
#include "core/JsonRead.h"

#include <QJsonArray>

#include <limits>

namespace ai::summaries {

QString SummaryBatch::rawValue(State state)
{
    // There is no default case, so a compiler can warn when a new state has no name.
    switch (state) {
    case State::pending:
        return QStringLiteral("pending");
    case State::running:
        return QStringLiteral("running");
    case State::done:
        return QStringLiteral("done");
    case State::failed:
        return QStringLiteral("failed");
    }
    return {};
}

std::optional<SummaryBatch::State> SummaryBatch::stateFromRaw(const QString &raw)
{
    // This list is kept by hand: a state missing here could be saved but not read back.
    for (State state : {State::pending, State::running, State::done, State::failed}) {
        if (raw == rawValue(state))
            return state;
    }
    return std::nullopt;
}

QJsonObject SummaryBatch::toJson() const
{
    QJsonArray pageNumbers;
    for (int page : pages)
        pageNumbers.append(page);
    // In key order: each insert lands at the end.
    QJsonObject object;
    // QJsonObject sorts its keys itself, so a key inserted out of order costs time but does not
    // change the file.
    object.insert(u"attempts", attempts);
    aijson::putOptional(object, QStringLiteral("failureReason"), failureReason);
    object.insert(u"id", id);
    object.insert(u"pages", pageNumbers);
    object.insert(u"state", rawValue(state));
    // Without usage the key is left out, which fromJson reads back as no usage.
    if (usage)
        object.insert(u"usage", usage->toJson());
    return object;
}

namespace {

// A page number: a whole number from 1 to the largest int.
core::Result<int, core::DecodeError> readBatchPage(const QJsonValue &value)
{
    const std::optional<qint64> number = core::json::wholeNumber(value);
    // The range is checked on the 64-bit value before the cast: 0 is refused, and so is
    // 2147483648, which would not fit an int.
    if (!number || *number < 1 || *number > std::numeric_limits<int>::max())
        return core::fail(
            core::DecodeError::dataCorrupted(QStringLiteral("pages"), QStringLiteral("not a page number")));
    return int(*number);
}

} // namespace

core::Result<SummaryBatch, core::DecodeError> SummaryBatch::fromJson(const QJsonObject &object)
{
    SummaryBatch batch;
    batch.id = CORE_TRY_VALUE(core::json::requiredInteger(object, u"id"));
    const QJsonArray pages = CORE_TRY_VALUE(core::json::requiredArray(object, u"pages"));
    // One bad page number fails the whole batch, so a damaged list never quietly loses a page.
    batch.pages = CORE_TRY_VALUE(core::json::readArray<int>(pages, &readBatchPage));
    batch.state = CORE_TRY_VALUE(aijson::requiredEnum<State>(object, QStringLiteral("state"), &stateFromRaw));
    batch.attempts = CORE_TRY_VALUE(core::json::requiredInteger(object, u"attempts"));
    // An absent key and an explicit null both mean no usage; anything else must be a valid usage
    // object.
    if (!core::json::isAbsentOrNull(object, u"usage")) {
        const QJsonObject usage = CORE_TRY_VALUE(core::json::requiredObject(object, u"usage"));
        batch.usage = CORE_TRY_VALUE(AIUsage::fromJson(usage));
    }
    batch.failureReason = CORE_TRY_VALUE(core::json::optionalString(object, u"failureReason"));
    return batch;
}

} // namespace ai::summaries
