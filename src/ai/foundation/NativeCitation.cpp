/*
 * Converts a citation to a JSON object and back. Both directions spell out the same six keys, so a
 * renamed or added field has to change in toJson() and fromJson() together, or stored citations
 * lose it.
 */
#include "NativeCitation.h"

#include "AIJson.h"

namespace ai {

using namespace core::json;

QJsonObject NativeCitation::toJson() const
{
    QJsonObject o;
    aijson::putOptional(o, QStringLiteral("documentIndex"), documentIndex);
    aijson::putOptional(o, QStringLiteral("documentTitle"), documentTitle);
    aijson::putOptional(o, QStringLiteral("citedText"), citedText);
    aijson::putOptional(o, QStringLiteral("startPage"), startPage);
    aijson::putOptional(o, QStringLiteral("endPage"), endPage);
    // Written even when it is 0, because fromJson() treats this key as required and would refuse a
    // record without it.
    o.insert(QStringLiteral("answerOffset"), answerOffset);
    return o;
}

core::Result<NativeCitation, core::DecodeError> NativeCitation::fromJson(const QJsonObject &o)
{
    NativeCitation c;
    // The numbers are checked before the texts: a record failing both reports its number.
    c.documentIndex = CORE_TRY_VALUE(optionalInteger(o, u"documentIndex"));
    c.startPage = CORE_TRY_VALUE(optionalInteger(o, u"startPage"));
    c.endPage = CORE_TRY_VALUE(optionalInteger(o, u"endPage"));
    c.answerOffset = CORE_TRY_VALUE(requiredInteger(o, u"answerOffset"));
    c.documentTitle = CORE_TRY_VALUE(optionalString(o, u"documentTitle"));
    c.citedText = CORE_TRY_VALUE(optionalString(o, u"citedText"));
    return c;
}

} // namespace ai
