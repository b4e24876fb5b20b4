/*
 * Writes a strategy as a job-file object and reads it back. The case is carried by the name of the
 * object's one key, so toJson and fromJson must agree on the key spellings.
 */
#include "SummaryStrategy.h"

#include "core/JsonRead.h"

namespace ai::summaries {

QJsonObject SummaryStrategy::toJson() const
{
    if (kind == Kind::singlePass)
        return {{QStringLiteral("singlePass"), QJsonObject()}};
    return {{QStringLiteral("mapReduce"), QJsonObject {{QStringLiteral("batchCount"), batchCount}}}};
}

core::Result<SummaryStrategy, core::DecodeError> SummaryStrategy::fromJson(const QJsonObject &object)
{
    // Comes first so that an empty object ends here; the last return can then rely on begin()
    // having a key to name.
    if (object.size() != 1)
        return core::fail(core::DecodeError::dataCorrupted(
            QStringLiteral("strategy"), QStringLiteral("Invalid number of keys found, expected one.")));
    if (object.contains(u"singlePass")) {
        // The value must be an object, but nothing inside it is read.
        CORE_TRY(core::json::requiredObject(object, u"singlePass"));
        return singlePass();
    }
    if (object.contains(u"mapReduce")) {
        CORE_TRY_ASSIGN(const QJsonObject payload, core::json::requiredObject(object, u"mapReduce"));
        CORE_TRY_ASSIGN(const qint64 count, core::json::requiredInteger(payload, u"batchCount"));
        return mapReduce(count);
    }
    return core::fail(core::DecodeError::dataCorrupted(
        QStringLiteral("strategy"), QStringLiteral("unknown case ") + object.begin().key()));
}

} // namespace ai::summaries
