/*
 * Adds up token usage and converts it to and from JSON. An absent figure means "not known" and is
 * kept apart from zero, both in sums and when decoding. The source string passes through rawValue
 * in both directions, so what toJson writes is what fromJson accepts.
 */
#include "AIUsage.h"

#include "AIJson.h"

namespace ai {

using namespace core::json;

namespace {

// Absent and 5 give 5, while absent and absent stay absent; returning 0 there would claim a known
// figure.
template <class T> std::optional<T> usageSum(const std::optional<T> &a, const std::optional<T> &b)
{
    if (!a && !b)
        return std::nullopt;
    return a.value_or(T(0)) + b.value_or(T(0));
}

} // namespace

AIUsage AIUsage::adding(const AIUsage &other) const
{
    AIUsage sum;
    sum.inputTokens = usageSum(inputTokens, other.inputTokens);
    sum.outputTokens = usageSum(outputTokens, other.outputTokens);
    sum.reasoningTokens = usageSum(reasoningTokens, other.reasoningTokens);
    sum.cachedInputTokens = usageSum(cachedInputTokens, other.cachedInputTokens);
    sum.costUSD = usageSum(costUSD, other.costUSD);
    sum.requestCount = requestCount + other.requestCount;
    // Two reported usages stay reported, but reported plus unavailable becomes estimated. A
    // default AIUsage is unavailable, so a running total that starts from one turns estimated at
    // the first reported usage; start from the first usage instead.
    if (source == other.source && source != Source::estimated)
        sum.source = source;
    else
        sum.source = Source::estimated;
    return sum;
}

QString AIUsage::rawValue(Source source)
{
    switch (source) {
    case Source::reported:
        return QStringLiteral("reported");
    case Source::estimated:
        return QStringLiteral("estimated");
    case Source::unavailable:
        return QStringLiteral("unavailable");
    }
    return {};
}

std::optional<AIUsage::Source> AIUsage::sourceFromRaw(const QString &raw)
{
    // A new source must be listed here too, or stored values with it would fail to decode.
    for (Source s : {Source::reported, Source::estimated, Source::unavailable})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

QJsonObject AIUsage::toJson() const
{
    QJsonObject o;
    aijson::putOptional(o, QStringLiteral("inputTokens"), inputTokens);
    aijson::putOptional(o, QStringLiteral("outputTokens"), outputTokens);
    aijson::putOptional(o, QStringLiteral("reasoningTokens"), reasoningTokens);
    aijson::putOptional(o, QStringLiteral("cachedInputTokens"), cachedInputTokens);
    aijson::putOptional(o, QStringLiteral("costUSD"), costUSD);
    o.insert(QStringLiteral("source"), rawValue(source));
    o.insert(QStringLiteral("requestCount"), requestCount);
    return o;
}

core::Result<AIUsage, core::DecodeError> AIUsage::fromJson(const QJsonObject &o)
{
    AIUsage u;
    // The pairs hold pointers into u, so the loop fills its members directly. The literals decay
    // to pointers, which gives the pairs one common type despite different key lengths;
    // QStringView finds the length again.
    for (auto [key, field] : {std::pair {u"inputTokens", &u.inputTokens}, std::pair {u"outputTokens", &u.outputTokens},
             std::pair {u"reasoningTokens", &u.reasoningTokens},
             std::pair {u"cachedInputTokens", &u.cachedInputTokens}}) {
        *field = CORE_TRY_VALUE(optionalInteger(o, QStringView(key)));
    }
    u.costUSD = CORE_TRY_VALUE(optionalNumber(o, u"costUSD"));
    // Required, unlike the figures: without it a reader could not tell a measured count from an
    // estimate.
    u.source = CORE_TRY_VALUE(aijson::requiredEnum<Source>(o, QStringLiteral("source"), &AIUsage::sourceFromRaw));
    u.requestCount = CORE_TRY_VALUE(requiredInteger(o, u"requestCount"));
    return u;
}

} // namespace ai
