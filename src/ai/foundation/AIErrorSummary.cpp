/*
 * Freezes an AIError into plain strings and moves them to and from JSON. The sentence is stored as
 * it read at that moment, so a later change of language or wording does not alter it.
 */
#include "AIErrorSummary.h"

#include "AIJson.h"

namespace ai {

using namespace core::json;

AIErrorSummary AIErrorSummary::from(const AIError &error)
{
    QString message = error.message();
    // An endpoint error returns its caller's text unchanged, which may be empty; the kind then
    // stands in.
    if (message.isEmpty())
        message = error.kind();
    return {error.kind(), message, error.providerDetail()};
}

QJsonObject AIErrorSummary::toJson() const
{
    QJsonObject o {{QStringLiteral("kind"), kind}, {QStringLiteral("message"), message}};
    aijson::putOptional(o, QStringLiteral("detail"), detail);
    return o;
}

core::Result<AIErrorSummary, core::DecodeError> AIErrorSummary::fromJson(const QJsonObject &o)
{
    AIErrorSummary summary;
    CORE_TRY_ASSIGN(summary.kind, requiredString(o, u"kind"));
    CORE_TRY_ASSIGN(summary.message, requiredString(o, u"message"));
    CORE_TRY_ASSIGN(summary.detail, optionalString(o, u"detail"));
    return summary;
}

} // namespace ai
