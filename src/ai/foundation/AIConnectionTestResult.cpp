/*
 * Converts a connection test result to and from JSON. Writing omits the latency and server model
 * when they are absent; reading demands the other fields and stops at the first one that is
 * missing or malformed.
 */
#include "AIConnectionTestResult.h"

#include "AIJson.h"

namespace ai {

namespace {

// Matches the exact lower-case texts, so "Success" gives none. The two texts must stay the same as
// those toJson() writes, or saved results stop decoding.
std::optional<AIConnectionTestResult::Outcome> testOutcomeFromRaw(const QString &raw)
{
    if (raw == QLatin1String("success"))
        return AIConnectionTestResult::Outcome::success;
    if (raw == QLatin1String("failure"))
        return AIConnectionTestResult::Outcome::failure;
    return std::nullopt;
}

} // namespace

QJsonObject AIConnectionTestResult::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("date"), aijson::dateValue(date));
    o.insert(
        QStringLiteral("outcome"), outcome == Outcome::success ? QStringLiteral("success") : QStringLiteral("failure"));
    o.insert(QStringLiteral("summary"), summary);
    aijson::putOptional(o, QStringLiteral("latencyMilliseconds"), latencyMilliseconds);
    aijson::putOptional(o, QStringLiteral("serverModel"), serverModel);
    o.insert(QStringLiteral("method"), method);
    return o;
}

// Each value goes into a local first and r is filled only after all reads succeed, so a caller
// gets a complete result or an error.
core::Result<AIConnectionTestResult, core::DecodeError> AIConnectionTestResult::fromJson(const QJsonObject &o)
{
    AIConnectionTestResult r;
    CORE_TRY_ASSIGN(auto date, aijson::requiredDate(o, QStringLiteral("date")));
    CORE_TRY_ASSIGN(auto outcome, aijson::requiredEnum<Outcome>(o, QStringLiteral("outcome"), &testOutcomeFromRaw));
    CORE_TRY_ASSIGN(auto summary, core::json::requiredString(o, u"summary"));
    CORE_TRY_ASSIGN(auto latency, core::json::optionalInteger(o, u"latencyMilliseconds"));
    CORE_TRY_ASSIGN(auto model, core::json::optionalString(o, u"serverModel"));
    CORE_TRY_ASSIGN(auto method, core::json::requiredString(o, u"method"));
    r.date = date;
    r.outcome = outcome;
    r.summary = summary;
    r.latencyMilliseconds = latency;
    r.serverModel = model;
    r.method = method;
    return r;
}

} // namespace ai
