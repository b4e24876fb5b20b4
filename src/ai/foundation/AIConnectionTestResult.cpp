#include "AIConnectionTestResult.h"

#include "AIJson.h"

namespace ai {

namespace {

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

core::Result<AIConnectionTestResult, core::DecodeError> AIConnectionTestResult::fromJson(const QJsonObject &o)
{
    AIConnectionTestResult r;
    auto date = aijson::requiredDate(o, QStringLiteral("date"));
    if (!date)
        return date.failure();
    auto outcome = aijson::requiredEnum<Outcome>(o, QStringLiteral("outcome"), &testOutcomeFromRaw);
    if (!outcome)
        return outcome.failure();
    auto summary = core::json::requiredString(o, u"summary");
    if (!summary)
        return summary.failure();
    auto latency = core::json::optionalInteger(o, u"latencyMilliseconds");
    if (!latency)
        return latency.failure();
    auto model = core::json::optionalString(o, u"serverModel");
    if (!model)
        return model.failure();
    auto method = core::json::requiredString(o, u"method");
    if (!method)
        return method.failure();
    r.date = *date;
    r.outcome = *outcome;
    r.summary = *summary;
    r.latencyMilliseconds = *latency;
    r.serverModel = *model;
    r.method = *method;
    return r;
}

} // namespace ai
