/*
 * Decodes one preset from JSON and answers two lookups on the result: the base-URL text for a
 * protocol, region and workspace, and the capability hint for a model id. The helpers in the
 * unnamed namespace decode the nested shapes and report errors with their place in the JSON;
 * fromJson gathers them through a FieldReader and wraps a failure in the preset's id. The lookups
 * depend on list order as decoded: the first region is the default one, and the first matching
 * hint wins.
 */
#include "AIProviderPreset.h"

#include "AIJson.h"

namespace ai {

using namespace core::json;
using aijson::FieldReader;

namespace {

// Requires the key to be present, so a caller with an optional array must test for absence first,
// as fromJson does for modelHints. An element that is not an object, or that the reader refuses,
// fails the whole list instead of being skipped.
template <class T, class F> aijson::Read<QList<T>> presetObjectArray(const QJsonObject &o, const QString &key, F &&read)
{
    CORE_TRY_ASSIGN(auto array, requiredArray(o, key));
    auto list = readArray<T>(array, [&](const QJsonValue &value) -> aijson::Read<T> {
        CORE_TRY_ASSIGN(auto object, asObject(value));
        return read(object);
    });
    // Element errors know only their place inside the array; the key is added here so that the
    // message also names the array.
    if (!list)
        return core::fail(list.error().within(key));
    return list;
}

aijson::Read<AIProviderPreset::Region> readRegion(const QJsonObject &o)
{
    AIProviderPreset::Region r;
    FieldReader f;
    f.take(requiredString(o, u"id"), r.id);
    f.take(requiredString(o, u"label"), r.label);
    f.take(requiredString(o, u"baseURL"), r.baseURL);
    f.take(optionalBool(o, u"needsWorkspace"), r.needsWorkspace);
    f.take(optionalString(o, u"note"), r.note);
    if (f.error)
        return core::fail(*f.error);
    return r;
}

aijson::Read<AIProviderPreset::ModelHint> readHint(const QJsonObject &o)
{
    AIProviderPreset::ModelHint h;
    FieldReader f;
    f.take(requiredString(o, u"match"), h.match);
    // The capabilities are read from the same object as "match", not from a nested one.
    f.take(AIModelCapabilityOverride::fromJson(o), h.capabilities);
    if (f.error)
        return core::fail(*f.error);
    // Keeps the rule that a hint says nothing about usage reporting. The value is dropped after
    // decoding, so a malformed one still fails the hint.
    h.capabilities.reportsUsage.reset();
    return h;
}

aijson::Read<QList<AIWireProtocol>> readProtocols(const QJsonObject &o)
{
    CORE_TRY_ASSIGN(auto names, aijson::requiredStringArray(o, QStringLiteral("protocols")));
    QList<AIWireProtocol> out;
    for (const QString &name : names) {
        // One unknown name fails the list, and with it the preset; skipping it would hide a
        // misspelt protocol.
        const std::optional<AIWireProtocol> protocol = wireProtocolFromRaw(name);
        if (!protocol)
            return core::fail(core::DecodeError::dataCorrupted(
                QStringLiteral("protocols"), QStringLiteral("unknown protocol ") + name));
        out << *protocol;
    }
    return out;
}

// Absence and failure are different results: a missing or null key succeeds with an empty
// optional, while a wrong type at either level is an error.
aijson::Read<std::optional<QMap<QString, QMap<QString, QString>>>> readProtocolBaseURLs(const QJsonObject &o)
{
    using Map = QMap<QString, QMap<QString, QString>>;
    const QString key = QStringLiteral("protocolBaseURLs");
    if (isAbsentOrNull(o, key))
        return std::optional<Map>();
    CORE_TRY_ASSIGN(auto outer, requiredObject(o, key));
    Map map;
    for (auto region = outer.begin(); region != outer.end(); ++region) {
        if (!region.value().isObject())
            return core::fail(core::DecodeError::typeMismatch(region.key(), QStringLiteral("an object")).within(key));
        const QJsonObject inner = region.value().toObject();
        for (auto entry = inner.begin(); entry != inner.end(); ++entry) {
            // The path is built from the inside out: protocol key, then region, then the outer
            // key.
            if (!entry.value().isString())
                return core::fail(core::DecodeError::typeMismatch(entry.key(), QStringLiteral("a string"))
                                      .within(region.key())
                                      .within(key));
            // The region's entry is created by its first insert, so a region with an empty object
            // leaves no entry and baseURL falls back to the regions list.
            map[region.key()].insert(entry.key(), entry.value().toString());
        }
    }
    return std::optional<Map>(map);
}

// Tells whether the text could end the host part of a URL early or otherwise change how it is
// parsed. For a template whose host is "{workspace}.host", the workspace "x/y" would make the host
// just "x". Control characters count too. Empty text gives false, so baseURL tests for that
// itself.
bool workspaceMovesHost(const QString &workspace)
{
    for (QChar c : workspace)
        if (c == u'/' || c == u'@' || c == u'#' || c == u':' || c == u'?' || c == u'\\' || c == u'%' || c.isSpace()
            || c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

// Picks a template in two steps, first by region and protocol, then by region alone, and fills in
// the workspace last. Without a matching entry and without regions the result is empty.
QString AIProviderPreset::baseURL(
    AIWireProtocol protocol, const std::optional<QString> &regionID, const std::optional<QString> &workspaceID) const
{
    // An id that is given but unknown is kept as it is: it misses in protocolBaseURLs and then
    // ends at the first region's general template.
    const QString regionKey = regionID ? *regionID : (regions.isEmpty() ? QString() : regions.first().id);
    QString templateText;
    // A separate flag, because an entry whose template is empty still counts as a match and must
    // not be replaced by the region's URL.
    bool found = false;
    if (protocolBaseURLs) {
        const auto region = protocolBaseURLs->constFind(regionKey);
        if (region != protocolBaseURLs->cend()) {
            const auto entry = region->constFind(rawValue(protocol));
            if (entry != region->cend()) {
                templateText = *entry;
                found = true;
            }
        }
    }
    if (!found && !regions.isEmpty()) {
        // Preset to the first region so that an unknown id still yields a URL. With duplicate ids
        // the earlier region wins.
        templateText = regions.first().baseURL;
        for (const Region &region : regions) {
            if (region.id == regionKey) {
                templateText = region.baseURL;
                break;
            }
        }
    }
    const QString placeholder = QStringLiteral("{workspace}");
    if (!templateText.contains(placeholder))
        return templateText;
    // Trimmed before the check, which refuses white space: " ws1 " becomes "ws1" and is used,
    // while "a b" is refused.
    QString replacement = workspaceID ? workspaceID->trimmed() : QString();
    if (replacement.isEmpty() || workspaceMovesHost(replacement))
        replacement = QStringLiteral("WORKSPACE-ID");
    return templateText.replace(placeholder, replacement);
}

std::optional<AIModelCapabilityOverride> AIProviderPreset::modelHint(const QString &modelID) const
{
    if (!modelHints)
        return std::nullopt;
    for (const ModelHint &hint : *modelHints) {
        // The comparison is case-sensitive. "abc*" is cut to "abc" and matches "abc-1" as well as
        // "abc"; a lone "*" leaves an empty prefix that matches every id, so hints placed after it
        // are not reached.
        const bool applies
            = hint.match.endsWith(u'*') ? modelID.startsWith(hint.match.chopped(1)) : modelID == hint.match;
        if (applies) {
            AIModelCapabilityOverride capabilities = hint.capabilities;
            // Repeated here because modelHints is a public field and may be filled without
            // readHint.
            capabilities.reportsUsage.reset();
            return capabilities;
        }
    }
    return std::nullopt;
}

// The reads run through one FieldReader and the error is tested once at the end, so p may be half
// filled until that test and must not be used before it.
core::Result<AIProviderPreset, core::DecodeError> AIProviderPreset::fromJson(const QJsonObject &o)
{
    AIProviderPreset p;
    FieldReader f;
    f.take(requiredString(o, u"id"), p.id);
    f.take(requiredString(o, u"displayName"), p.displayName);
    f.take(requiredString(o, u"tier"), p.tier);
    f.take(readProtocols(o), p.protocols);
    f.take(aijson::requiredEnum<AIWireProtocol>(o, QStringLiteral("defaultProtocol"), &wireProtocolFromRaw),
        p.defaultProtocol);
    f.take(aijson::requiredEnum<AIAuthStyle>(o, QStringLiteral("authStyle"), &authStyleFromRaw), p.authStyle);
    f.take(presetObjectArray<Region>(o, QStringLiteral("regions"), &readRegion), p.regions);
    f.take(readProtocolBaseURLs(o), p.protocolBaseURLs);
    QJsonObject discovery;
    if (f.take(requiredObject(o, u"discovery"), discovery)) {
        f.take(requiredString(discovery, u"kind"), p.discovery.kind);
        f.take(optionalString(discovery, u"path"), p.discovery.path);
    }
    f.take(optionalString(o, u"suggestedEveryday"), p.suggestedEveryday);
    f.take(optionalString(o, u"suggestedComplex"), p.suggestedComplex);
    // The test comes first because presetObjectArray requires the key. An empty array gives a
    // present but empty list, which modelHint treats like no hints.
    if (!isAbsentOrNull(o, u"modelHints")) {
        QList<ModelHint> hints;
        if (f.take(presetObjectArray<ModelHint>(o, QStringLiteral("modelHints"), &readHint), hints))
            p.modelHints = hints;
    }
    // Absent or null leaves the dialect unset; a value that is present goes through a temporary,
    // so p.dialect is set only after a successful decode.
    if (!isAbsentOrNull(o, u"dialect")) {
        QJsonObject dialect;
        if (f.take(requiredObject(o, u"dialect"), dialect)) {
            AIChatDialect read;
            if (f.take(AIChatDialect::fromJson(dialect), read))
                p.dialect = read;
        }
    }
    f.take(optionalString(o, u"anthropicVersion"), p.anthropicVersion);
    f.take(optionalBool(o, u"endpointIsStateless"), p.endpointIsStateless);
    f.take(aijson::optionalStringArray(o, QStringLiteral("predeclaredHeaders")), p.predeclaredHeaders);
    f.take(optionalString(o, u"modelFieldLabel"), p.modelFieldLabel);
    QJsonObject links;
    if (f.take(requiredObject(o, u"links"), links)) {
        f.take(optionalString(links, u"keys"), p.links.keys);
        f.take(optionalString(links, u"billing"), p.links.billing);
        f.take(optionalString(links, u"docs"), p.links.docs);
        f.take(optionalString(links, u"privacy"), p.links.privacy);
    }
    f.take(requiredString(o, u"verifiedOn"), p.verifiedOn);
    f.take(requiredString(o, u"verification"), p.verification);
    f.take(optionalString(o, u"notes"), p.notes);
    f.take(aijson::optionalStringArray(o, QStringLiteral("hiddenInRegions")), p.hiddenInRegions);
    // The id names the failing preset in the error; "preset" takes its place when the id itself is
    // missing or empty.
    if (f.error)
        return core::fail(f.error->within(p.id.isEmpty() ? QStringLiteral("preset") : p.id));
    return p;
}

} // namespace ai
