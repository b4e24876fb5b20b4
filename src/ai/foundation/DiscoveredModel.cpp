/*
 * Writes and reads one model entry in which everything but the id may be absent. Both directions
 * must use the same keys, as a renamed key would be read as an absent value without an error.
 */
#include "DiscoveredModel.h"

#include "AIJson.h"

namespace ai {

using namespace core::json;

QJsonObject DiscoveredModel::toJson() const
{
    QJsonObject o;
    // Written without a presence test, because fromJson fails without this key.
    o.insert(QStringLiteral("id"), id);
    aijson::putOptional(o, QStringLiteral("displayName"), displayName);
    aijson::putOptional(o, QStringLiteral("contextWindow"), contextWindow);
    aijson::putOptional(o, QStringLiteral("maxOutputTokens"), maxOutputTokens);
    aijson::putOptional(o, QStringLiteral("acceptsImages"), acceptsImages);
    aijson::putOptional(o, QStringLiteral("acceptsPDF"), acceptsPDF);
    aijson::putOptional(o, QStringLiteral("supportsReasoning"), supportsReasoning);
    aijson::putOptional(o, QStringLiteral("supportsStructuredOutput"), supportsStructuredOutput);
    aijson::putOptional(o, QStringLiteral("inputPricePerMillion"), inputPricePerMillion);
    aijson::putOptional(o, QStringLiteral("outputPricePerMillion"), outputPricePerMillion);
    return o;
}

core::Result<DiscoveredModel, core::DecodeError> DiscoveredModel::fromJson(const QJsonObject &o)
{
    DiscoveredModel m;
    m.id = CORE_TRY_VALUE(requiredString(o, u"id"));
    m.displayName = CORE_TRY_VALUE(optionalString(o, u"displayName"));
    // The optional fields are read in three loops because the pairs of one list must share a type:
    // here integers, then booleans, then decimal numbers. The pointers refer to members of m.
    for (auto [key, field] :
        {std::pair {u"contextWindow", &m.contextWindow}, std::pair {u"maxOutputTokens", &m.maxOutputTokens}}) {
        *field = CORE_TRY_VALUE(optionalInteger(o, QStringView(key)));
    }
    // An absent flag stays unset, which means the endpoint did not say; it must not be taken for
    // false.
    for (auto [key, field] : {std::pair {u"acceptsImages", &m.acceptsImages}, std::pair {u"acceptsPDF", &m.acceptsPDF},
             std::pair {u"supportsReasoning", &m.supportsReasoning},
             std::pair {u"supportsStructuredOutput", &m.supportsStructuredOutput}}) {
        *field = CORE_TRY_VALUE(optionalBool(o, QStringView(key)));
    }
    // Read as a decimal number, so that a price such as 0.15 is kept.
    for (auto [key, field] : {std::pair {u"inputPricePerMillion", &m.inputPricePerMillion},
             std::pair {u"outputPricePerMillion", &m.outputPricePerMillion}}) {
        *field = CORE_TRY_VALUE(optionalNumber(o, QStringView(key)));
    }
    return m;
}

} // namespace ai
