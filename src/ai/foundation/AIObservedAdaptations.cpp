/*
 * Saves and restores the request changes learned for an endpoint. Both directions use the same
 * four keys; reading stops at the first failing one and returns its error, so a caller gets a full
 * record or none.
 */
#include "AIObservedAdaptations.h"

#include "AIJson.h"

#include <QJsonArray>

#include <algorithm>

namespace ai {

using namespace core::json;
using core::DecodeError;

QJsonObject AIObservedAdaptations::toJson() const
{
    QJsonObject renamed;
    for (auto it = renamedFields.begin(); it != renamedFields.end(); ++it)
        renamed.insert(it.key(), it.value());
    // A set has no order; written sorted so the file does not change between saves.
    QStringList dropped(droppedOptionalFields.begin(), droppedOptionalFields.end());
    std::sort(dropped.begin(), dropped.end());
    QJsonObject o;
    o.insert(QStringLiteral("renamedFields"), renamed);
    o.insert(QStringLiteral("droppedOptionalFields"), QJsonArray::fromStringList(dropped));
    o.insert(QStringLiteral("noStreamOptions"), noStreamOptions);
    // Left out when unset, which the optional read in fromJson accepts.
    aijson::putOptional(o, QStringLiteral("jsonFallback"), jsonFallback);
    return o;
}

core::Result<AIObservedAdaptations, DecodeError> AIObservedAdaptations::fromJson(const QJsonObject &o)
{
    AIObservedAdaptations a;
    CORE_TRY_ASSIGN(auto renamed, requiredObject(o, u"renamedFields"));
    for (auto it = renamed.begin(); it != renamed.end(); ++it) {
        // One value that is not text refuses the whole record, reported under its field name
        // inside renamedFields.
        if (!it.value().isString())
            return core::fail(DecodeError::typeMismatch(it.key(), QStringLiteral("a string"))
                                  .within(QStringLiteral("renamedFields")));
        a.renamedFields.insert(it.key(), it.value().toString());
    }
    CORE_TRY_ASSIGN(auto dropped, aijson::requiredStringArray(o, QStringLiteral("droppedOptionalFields")));
    // Repeated names collapse here: ["a","a"] becomes one entry and is written back once.
    a.droppedOptionalFields = QSet<QString>(dropped.begin(), dropped.end());
    a.noStreamOptions = CORE_TRY_VALUE(requiredBool(o, u"noStreamOptions"));
    a.jsonFallback = CORE_TRY_VALUE(optionalString(o, u"jsonFallback"));
    return a;
}

} // namespace ai
