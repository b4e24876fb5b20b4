/*
 * Converts an attempt to and from a JSON object, using the same six keys in both directions.
 * Writing hands the optional members to a helper and inserts the two flags directly. Reading fills
 * a fresh attempt key by key and gives it back only when every read succeeds.
 */
#include "PracticeAttempt.h"

#include "ai/foundation/AIJson.h"
#include "core/JsonRead.h"

namespace ai::practice {

QJsonObject PracticeAttempt::toJson() const
{
    QJsonObject object;
    aijson::putOptional(object, QStringLiteral("chosenIndex"), chosenIndex);
    aijson::putOptional(object, QStringLiteral("typedAnswer"), typedAnswer);
    object.insert(QStringLiteral("revealedHint"), revealedHint);
    object.insert(QStringLiteral("checked"), checked);
    aijson::putOptional(object, QStringLiteral("correct"), correct);
    aijson::putOptional(object, QStringLiteral("feedback"), feedback);
    return object;
}

core::Result<PracticeAttempt, core::DecodeError> PracticeAttempt::fromJson(const QJsonObject &object)
{
    PracticeAttempt attempt;
    attempt.chosenIndex = CORE_TRY_VALUE(core::json::optionalInteger(object, u"chosenIndex"));
    attempt.typedAnswer = CORE_TRY_VALUE(core::json::optionalString(object, u"typedAnswer"));
    // Both flags must be present although the struct defaults them to false: {"checked": true}
    // alone is refused, not read as a hint that was never revealed.
    attempt.revealedHint = CORE_TRY_VALUE(core::json::requiredBool(object, u"revealedHint"));
    attempt.checked = CORE_TRY_VALUE(core::json::requiredBool(object, u"checked"));
    attempt.correct = CORE_TRY_VALUE(core::json::optionalBool(object, u"correct"));
    attempt.feedback = CORE_TRY_VALUE(core::json::optionalString(object, u"feedback"));
    return attempt;
}

} // namespace ai::practice
