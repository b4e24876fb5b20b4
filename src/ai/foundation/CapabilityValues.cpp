/*
 * Converts capability values to and from raw strings and reads or writes a model's set of optional
 * capabilities. Writing leaves out absent fields and reading leaves them unset, so an absent value
 * stays distinct from an explicit "unknown". The string tables live in the rawValue switches, and
 * the reverse lookups search through them.
 */
#include "CapabilityValues.h"

#include "AIJson.h"

namespace ai {

QString rawValue(Tri value)
{
    switch (value) {
    case Tri::yes:
        return QStringLiteral("yes");
    case Tri::no:
        return QStringLiteral("no");
    case Tri::unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

std::optional<Tri> triFromRaw(const QString &raw)
{
    // Compares exactly, so "Yes" is not recognised. A new value has to be added both here and in
    // the switch.
    for (Tri t : {Tri::yes, Tri::no, Tri::unknown})
        if (rawValue(t) == raw)
            return t;
    return std::nullopt;
}

QString rawValue(StructuredOutputLevel value)
{
    switch (value) {
    case StructuredOutputLevel::none:
        return QStringLiteral("none");
    case StructuredOutputLevel::jsonObject:
        return QStringLiteral("jsonObject");
    case StructuredOutputLevel::jsonSchema:
        return QStringLiteral("jsonSchema");
    }
    return {};
}

std::optional<StructuredOutputLevel> structuredOutputLevelFromRaw(const QString &raw)
{
    // Search order has no effect on the result, since the raw strings differ; the level order
    // comes from the enum declaration.
    for (auto l : {StructuredOutputLevel::none, StructuredOutputLevel::jsonObject, StructuredOutputLevel::jsonSchema})
        if (rawValue(l) == raw)
            return l;
    return std::nullopt;
}

QJsonObject AIModelCapabilityOverride::toJson() const
{
    QJsonObject o;
    // Tests for presence, not for the value: a stored Tri::unknown is written as "unknown", and
    // only an unset field is left out.
    const auto putTri = [&o](const QString &key, const std::optional<Tri> &value) {
        if (value)
            o.insert(key, rawValue(*value));
    };
    putTri(QStringLiteral("imageInput"), imageInput);
    putTri(QStringLiteral("pdfInput"), pdfInput);
    if (structuredOutput)
        o.insert(QStringLiteral("structuredOutput"), rawValue(*structuredOutput));
    putTri(QStringLiteral("nativeCitations"), nativeCitations);
    putTri(QStringLiteral("reportsUsage"), reportsUsage);
    aijson::putOptional(o, QStringLiteral("contextWindowTokens"), contextWindowTokens);
    aijson::putOptional(o, QStringLiteral("maxOutputTokens"), maxOutputTokens);
    return o;
}

core::Result<AIModelCapabilityOverride, core::DecodeError> AIModelCapabilityOverride::fromJson(const QJsonObject &o)
{
    AIModelCapabilityOverride c;
    // The four Tri fields share one pair type, so a loop can fill them through pointers into c.
    // The structured output level has another type and is read separately.
    for (auto [key, field] :
        {std::pair {QStringLiteral("imageInput"), &c.imageInput}, std::pair {QStringLiteral("pdfInput"), &c.pdfInput},
            std::pair {QStringLiteral("nativeCitations"), &c.nativeCitations},
            std::pair {QStringLiteral("reportsUsage"), &c.reportsUsage}}) {
        *field = CORE_TRY_VALUE(aijson::optionalEnum<Tri>(o, key, &triFromRaw));
    }
    // An absent key leaves the level unset, which differs from "none", a definite statement.
    c.structuredOutput = CORE_TRY_VALUE(aijson::optionalEnum<StructuredOutputLevel>(
        o, QStringLiteral("structuredOutput"), &structuredOutputLevelFromRaw));
    // The keys end in "Tokens" here, whereas DiscoveredModel stores its window as "contextWindow";
    // the two JSON forms are not interchangeable.
    c.contextWindowTokens = CORE_TRY_VALUE(core::json::optionalInteger(o, u"contextWindowTokens"));
    c.maxOutputTokens = CORE_TRY_VALUE(core::json::optionalInteger(o, u"maxOutputTokens"));
    return c;
}

} // namespace ai
