/*
 * Converts a citation to JSON and back and compares two citations. Both directions share one set
 * of member names, and the nested reference is left to SourceRef, whose failure ends the whole
 * conversion. Reading stops at the first member that fails, so the caller gets a complete citation
 * or an error.
 */
#include "Citation.h"

#include "ai/foundation/AIJson.h"
#include "ai/grounding/CanonicalText.h"
#include "ai/grounding/SourceLabels.h"
#include "core/JsonRead.h"

namespace ai::grounding {

namespace {

// These names are what stored data holds: changing a required one makes citations already written
// unreadable.
const QString kCitationMarker = QStringLiteral("marker");
const QString kCitationRef = QStringLiteral("ref");
const QString kCitationStrength = QStringLiteral("strength");
const QString kCitationSnippet = QStringLiteral("snippet");
const QString kCitationNative = QStringLiteral("native");

} // namespace

QString Citation::locationLabel() const
{
    return citationLocationLabel(ref.locator);
}

core::Result<QJsonObject, core::json::EncodeError> Citation::toJson() const
{
    CORE_TRY_ASSIGN(QJsonObject refJson, ref.toJson());
    QJsonObject object;
    object.insert(kCitationMarker, marker);
    object.insert(kCitationRef, refJson);
    object.insert(kCitationStrength, citationStrengthName(strength));
    aijson::putOptional(object, kCitationSnippet, snippet);
    object.insert(kCitationNative, native);
    return object;
}

core::Result<Citation, core::DecodeError> Citation::fromJson(const QJsonObject &object)
{
    Citation citation;
    citation.marker = CORE_TRY_VALUE(core::json::requiredString(object, kCitationMarker));
    const QJsonObject refJson = CORE_TRY_VALUE(core::json::requiredObject(object, kCitationRef));
    // The error is wrapped with the member name before it is passed on, which the plain try macro
    // would not do.
    auto ref = SourceRef::fromJson(refJson);
    if (!ref)
        return core::fail(ref.error().within(kCitationRef));
    citation.ref = std::move(ref).value();
    citation.strength
        = CORE_TRY_VALUE(aijson::requiredEnum<CitationStrength>(object, kCitationStrength, &citationStrengthFromName));
    citation.snippet = CORE_TRY_VALUE(core::json::optionalString(object, kCitationSnippet));
    citation.native = CORE_TRY_VALUE(core::json::requiredBool(object, kCitationNative));
    return citation;
}

bool operator==(const Citation &a, const Citation &b)
{
    // Two missing snippets count as equal; a missing one never equals a present one, not even an
    // empty text.
    return canonicallyEqual(a.marker, b.marker) && a.ref == b.ref && a.strength == b.strength
        && canonicallyEqual(a.snippet, b.snippet) && a.native == b.native;
}

} // namespace ai::grounding
