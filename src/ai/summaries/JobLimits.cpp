/*
 * Writes a job's limits to JSON and reads them back through one table of keys and members, so both
 * directions cover the same fields.
 */
#include "JobLimits.h"

#include "core/JsonRead.h"

#include <array>
#include <utility>

namespace ai::summaries {

namespace {

using Field = qint64 JobLimits::*;

// A new limit needs a row here, or it is not saved and comes back as its default. The keys are the
// file format: renaming one makes existing job files unreadable.
constexpr std::array limitFields {
    std::pair {u"maxRequests", &JobLimits::maxRequests},
    std::pair {u"maxRetriesPerBatch", &JobLimits::maxRetriesPerBatch},
    std::pair {u"maxTotalRetries", &JobLimits::maxTotalRetries},
    std::pair {u"concurrency", &JobLimits::concurrency},
    std::pair {u"maxPagesPerBatch", &JobLimits::maxPagesPerBatch},
    std::pair {u"maxInputTokensPerBatch", &JobLimits::maxInputTokensPerBatch},
    std::pair {u"confirmAboveRequests", &JobLimits::confirmAboveRequests},
    std::pair {u"confirmAboveInputTokens", &JobLimits::confirmAboveInputTokens},
};

} // namespace

QJsonObject JobLimits::toJson() const
{
    QJsonObject object;
    for (const auto &[key, field] : limitFields)
        object.insert(QString::fromUtf16(key), this->*field);
    return object;
}

core::Result<JobLimits, core::DecodeError> JobLimits::fromJson(const QJsonObject &object)
{
    JobLimits limits;
    // Every key is required; the defaults never fill a gap. Ranges are not checked, so a
    // concurrency of 0 is accepted here.
    for (const auto &[key, field] : limitFields)
        limits.*field = CORE_TRY_VALUE(core::json::requiredInteger(object, QStringView(key)));
    return limits;
}

} // namespace ai::summaries
