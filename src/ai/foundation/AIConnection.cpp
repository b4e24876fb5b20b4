/*
 * Resolves which model and host a connection uses, and converts the whole connection to and from
 * JSON. Model names are trimmed when they are asked for, not when they are stored, so the file
 * keeps them as typed. Reading passes each member through one FieldReader, which gathers the
 * failure, and the connection is returned only if none was recorded. The record templates here put
 * the outer key on errors from nested records, so a message can lead to the member at fault.
 */
#include "AIConnection.h"

#include "AIJson.h"

#include <QJsonArray>

namespace ai {

using namespace core::json;
using aijson::FieldReader;

namespace {

// Treats a text of white space alone like an absent one, so that a cleared model field falls back
// to the default.
std::optional<QString> nonBlankTrimmed(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

aijson::Read<QUrl> requiredURL(const QJsonObject &o, const QString &key)
{
    CORE_TRY_ASSIGN(auto text, requiredString(o, key));
    // Strict mode refuses malformed text where Qt's tolerant mode would try to correct it. A text
    // without a scheme, such as "localhost/v1", counts as relative and is refused below, as is an
    // empty text.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return core::fail(core::DecodeError::dataCorrupted(key, QStringLiteral("not an absolute URL")));
    return url;
}

// T needs a static fromJson that takes an object. Absent and null give none, but a value of
// another type is an error and is not taken as absent.
template <class T> aijson::Read<std::optional<T>> optionalRecord(const QJsonObject &o, const QString &key)
{
    if (isAbsentOrNull(o, key))
        return std::optional<T>();
    CORE_TRY_ASSIGN(auto object, requiredObject(o, key));
    auto record = T::fromJson(object);
    if (!record)
        return core::fail(record.error().within(key));
    return std::optional<T>(std::move(record).value());
}

template <class T> aijson::Read<T> requiredRecord(const QJsonObject &o, const QString &key)
{
    CORE_TRY_ASSIGN(auto object, requiredObject(o, key));
    auto record = T::fromJson(object);
    if (!record)
        return core::fail(record.error().within(key));
    return record;
}

} // namespace

// An unset or blank tier model falls back to defaultModel, never to the other tier's model. With
// defaultModel "a", everydayModel "b" and a blank complexModel, the everyday tier gives "b" and
// the complex tier "a". The result is empty if defaultModel is blank too.
QString AIConnection::model(AIModelTier tier) const
{
    const std::optional<QString> &chosen = tier == AIModelTier::complex ? complexModel : everydayModel;
    if (std::optional<QString> trimmed = nonBlankTrimmed(chosen))
        return *trimmed;
    return defaultModel.trimmed();
}

bool AIConnection::hasDistinctComplexModel() const
{
    const std::optional<QString> complex = nonBlankTrimmed(complexModel);
    // Compares with the resolved everyday model, not the stored one. With defaultModel "a ", no
    // everydayModel and complexModel "a", both come out as "a" and the answer is false. A blank
    // complexModel gives false without a comparison.
    return complex && *complex != model(AIModelTier::everyday);
}

QString AIConnection::host() const
{
    const QString text = baseURL.host(QUrl::FullyDecoded);
    return text.isEmpty() ? baseURL.toString(QUrl::FullyEncoded) : text;
}

// Keys and value forms must match fromJson, which requires most of them; a key renamed on one side
// makes stored connections unreadable.
QJsonObject AIConnection::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), aijson::uuidText(id));
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("presetID"), presetID);
    o.insert(QStringLiteral("wireProtocol"), rawValue(wireProtocol));
    o.insert(QStringLiteral("authStyle"), rawValue(authStyle));
    // The encoded form is needed because requiredURL parses strictly: a decoded space, for
    // instance, would be refused on the next read.
    o.insert(QStringLiteral("baseURL"), baseURL.toString(QUrl::FullyEncoded));
    aijson::putOptional(o, QStringLiteral("regionID"), regionID);
    aijson::putOptional(o, QStringLiteral("workspaceID"), workspaceID);
    o.insert(QStringLiteral("endpointKind"), rawValue(endpointKind));
    o.insert(QStringLiteral("allowsInsecureLocalHTTP"), allowsInsecureLocalHTTP);
    o.insert(QStringLiteral("defaultModel"), defaultModel);
    aijson::putOptional(o, QStringLiteral("everydayModel"), everydayModel);
    aijson::putOptional(o, QStringLiteral("complexModel"), complexModel);
    // An unset azure record leaves its key out, which optionalRecord reads back as none. The same
    // holds for lastTest below.
    if (azure)
        o.insert(QStringLiteral("azure"), azure->toJson());
    o.insert(QStringLiteral("parameters"), parameters.toJson());
    o.insert(QStringLiteral("dialect"), dialect.toJson());
    aijson::putOptional(o, QStringLiteral("anthropicVersion"), anthropicVersion);
    o.insert(QStringLiteral("extraHeaderNames"), QJsonArray::fromStringList(extraHeaderNames));
    o.insert(QStringLiteral("capabilityOverrides"), aijson::recordMapJson(capabilityOverrides));
    o.insert(QStringLiteral("observedCapabilities"), aijson::recordMapJson(observedCapabilities));
    o.insert(QStringLiteral("observedAdaptations"), observedAdaptations.toJson());
    o.insert(QStringLiteral("pricing"), aijson::recordMapJson(pricing));
    o.insert(QStringLiteral("endpointIsStateless"), endpointIsStateless);
    // Only the fact that a secret exists is written here; the secret itself has no member in this
    // object.
    o.insert(QStringLiteral("hasStoredSecret"), hasStoredSecret);
    o.insert(QStringLiteral("consent"), consent.toJson());
    if (lastTest)
        o.insert(QStringLiteral("lastTest"), lastTest->toJson());
    // The array is written even when it is empty, because fromJson requires the key.
    QJsonArray models;
    for (const DiscoveredModel &m : discoveredModels)
        models.append(m.toJson());
    o.insert(QStringLiteral("discoveredModels"), models);
    o.insert(QStringLiteral("createdAt"), aijson::dateValue(createdAt));
    o.insert(QStringLiteral("updatedAt"), aijson::dateValue(updatedAt));
    return o;
}

// Each read is an argument of take and so runs whether or not an earlier one failed; the outcome
// is checked once, at the end. A new member needs a line here and one in toJson, and should be
// read as optional if files without it must still load.
core::Result<AIConnection, core::DecodeError> AIConnection::fromJson(const QJsonObject &o)
{
    AIConnection c;
    FieldReader r;
    r.take(aijson::requiredUuid(o, QStringLiteral("id")), c.id);
    r.take(requiredString(o, u"name"), c.name);
    r.take(requiredString(o, u"presetID"), c.presetID);
    r.take(
        aijson::requiredEnum<AIWireProtocol>(o, QStringLiteral("wireProtocol"), &wireProtocolFromRaw), c.wireProtocol);
    r.take(aijson::requiredEnum<AIAuthStyle>(o, QStringLiteral("authStyle"), &authStyleFromRaw), c.authStyle);
    // Goes through the local reader so that a relative or malformed address fails the load here
    // and not at the first request.
    r.take(requiredURL(o, QStringLiteral("baseURL")), c.baseURL);
    r.take(optionalString(o, u"regionID"), c.regionID);
    r.take(optionalString(o, u"workspaceID"), c.workspaceID);
    r.take(aijson::requiredEnum<EndpointKind>(o, QStringLiteral("endpointKind"), &endpointKindFromRaw), c.endpointKind);
    r.take(requiredBool(o, u"allowsInsecureLocalHTTP"), c.allowsInsecureLocalHTTP);
    r.take(requiredString(o, u"defaultModel"), c.defaultModel);
    r.take(optionalString(o, u"everydayModel"), c.everydayModel);
    r.take(optionalString(o, u"complexModel"), c.complexModel);
    // Absent is allowed for azure, while the nested records read with requiredRecord must be
    // present, even if their object is empty as a default dialect's may be.
    r.take(optionalRecord<AzureSettings>(o, QStringLiteral("azure")), c.azure);
    r.take(requiredRecord<AIParameters>(o, QStringLiteral("parameters")), c.parameters);
    r.take(requiredRecord<AIChatDialect>(o, QStringLiteral("dialect")), c.dialect);
    r.take(optionalString(o, u"anthropicVersion"), c.anthropicVersion);
    r.take(aijson::requiredStringArray(o, QStringLiteral("extraHeaderNames")), c.extraHeaderNames);
    // Overrides and observed capabilities share one record type and reader but are kept in
    // separate maps, so each must go to its own field.
    r.take(aijson::requiredRecordMap<AIModelCapabilityOverride>(
               o, QStringLiteral("capabilityOverrides"), &AIModelCapabilityOverride::fromJson),
        c.capabilityOverrides);
    r.take(aijson::requiredRecordMap<AIModelCapabilityOverride>(
               o, QStringLiteral("observedCapabilities"), &AIModelCapabilityOverride::fromJson),
        c.observedCapabilities);
    r.take(requiredRecord<AIObservedAdaptations>(o, QStringLiteral("observedAdaptations")), c.observedAdaptations);
    r.take(
        aijson::requiredRecordMap<AIModelPricing>(o, QStringLiteral("pricing"), &AIModelPricing::fromJson), c.pricing);
    r.take(requiredBool(o, u"endpointIsStateless"), c.endpointIsStateless);
    r.take(requiredBool(o, u"hasStoredSecret"), c.hasStoredSecret);
    r.take(requiredRecord<AIConsentRecord>(o, QStringLiteral("consent")), c.consent);
    r.take(optionalRecord<AIConnectionTestResult>(o, QStringLiteral("lastTest")), c.lastTest);
    QJsonArray models;
    // The raw array goes to a local first, since its elements still have to be converted; they are
    // read only if take succeeded.
    if (r.take(requiredArray(o, u"discoveredModels"), models)) {
        // The written return type is needed because the lambda has two ways out: the failure of
        // asObject and the Result of fromJson.
        auto read = readArray<DiscoveredModel>(models, [](const QJsonValue &value) -> aijson::Read<DiscoveredModel> {
            CORE_TRY_ASSIGN(auto object, asObject(value));
            return DiscoveredModel::fromJson(object);
        });
        // This result does not go through take, so the error is recorded by hand, with the array's
        // key added. The list is assigned only when the read as a whole succeeded; an empty array
        // gives an empty list.
        if (!read)
            r.error = read.error().within(QStringLiteral("discoveredModels"));
        else
            c.discoveredModels = std::move(read).value();
    }
    r.take(aijson::requiredDate(o, QStringLiteral("createdAt")), c.createdAt);
    r.take(aijson::requiredDate(o, QStringLiteral("updatedAt")), c.updatedAt);
    // After a failure c may be partly filled, with defaults elsewhere, so the error is returned in
    // its place.
    if (r.error)
        return core::fail(*r.error);
    return c;
}

} // namespace ai
