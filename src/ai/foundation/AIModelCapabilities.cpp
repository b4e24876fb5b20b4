/*
 * Works out what a model can do by laying stronger sources of knowledge over weaker ones in a
 * single record. resolve starts from protocolDefaults and calls apply for each further layer in
 * rising strength, so the last layer that states a value wins and its name goes into sources. The
 * order of those calls is therefore the precedence. The record also has a JSON form, where
 * fromJson gathers its reads in one FieldReader and reports the first failure.
 */
#include "AIModelCapabilities.h"

#include "AIJson.h"

namespace ai {

using namespace core::json;

namespace {

// These names are both JSON keys and keys of the sources map, so changing one affects stored
// records in two places.
const QString kImageInput = QStringLiteral("imageInput");
const QString kPdfInput = QStringLiteral("pdfInput");
const QString kStructuredOutput = QStringLiteral("structuredOutput");
const QString kNativeCitations = QStringLiteral("nativeCitations");
const QString kReportsUsage = QStringLiteral("reportsUsage");
const QString kContextWindowTokens = QStringLiteral("contextWindowTokens");
const QString kMaxOutputTokens = QStringLiteral("maxOutputTokens");

void applyTri(const std::optional<Tri> &value, Tri &field, const QString &name, CapabilitySource source,
    QMap<QString, CapabilitySource> &sources)
{
    // Unknown counts as silence: a weaker layer's yes or no and its entry in sources both stay. A
    // stated no does replace a yes.
    if (value && *value != Tri::unknown) {
        field = *value;
        sources.insert(name, source);
    }
}

// Keeps a missing flag apart from false, since applyTri skips the first but applies the second.
std::optional<Tri> triOf(const std::optional<bool> &flag)
{
    if (!flag)
        return std::nullopt;
    return *flag ? Tri::yes : Tri::no;
}

} // namespace

QString rawValue(CapabilitySource source)
{
    switch (source) {
    case CapabilitySource::override:
        return QStringLiteral("override");
    case CapabilitySource::observed:
        return QStringLiteral("observed");
    case CapabilitySource::discovery:
        return QStringLiteral("discovery");
    case CapabilitySource::bundledHint:
        return QStringLiteral("bundledHint");
    case CapabilitySource::protocolDefault:
        return QStringLiteral("protocolDefault");
    }
    return {};
}

std::optional<CapabilitySource> capabilitySourceFromRaw(const QString &raw)
{
    // A new source must be added to this list as well, or its stored name is not recognised on
    // reading.
    for (auto s : {CapabilitySource::override, CapabilitySource::observed, CapabilitySource::discovery,
             CapabilitySource::bundledHint, CapabilitySource::protocolDefault})
        if (rawValue(s) == raw)
            return s;
    return std::nullopt;
}

AIModelCapabilities AIModelCapabilities::protocolDefaults(AIWireProtocol protocol)
{
    AIModelCapabilities c;
    switch (protocol) {
    // Nothing is promised here, so the member defaults stand, such as unknown for images and none
    // for structured output.
    case AIWireProtocol::openAIChat:
        break;
    case AIWireProtocol::openAIResponses:
        c.structuredOutput = StructuredOutputLevel::jsonSchema;
        c.reportsUsage = Tri::yes;
        break;
    case AIWireProtocol::anthropicMessages:
        c.imageInput = Tri::yes;
        c.pdfInput = Tri::yes;
        c.structuredOutput = StructuredOutputLevel::jsonSchema;
        c.nativeCitations = Tri::yes;
        c.reportsUsage = Tri::yes;
        break;
    case AIWireProtocol::gemini:
        c.imageInput = Tri::yes;
        c.pdfInput = Tri::yes;
        c.structuredOutput = StructuredOutputLevel::jsonSchema;
        c.reportsUsage = Tri::yes;
        break;
    }
    // maxOutputTokens has no entry until a layer supplies a number. contextWindowTokens is listed
    // although it is still empty at this point.
    for (const QString &key :
        {kImageInput, kPdfInput, kStructuredOutput, kNativeCitations, kReportsUsage, kContextWindowTokens})
        c.sources.insert(key, CapabilitySource::protocolDefault);
    return c;
}

void AIModelCapabilities::apply(
    const AIModelCapabilityOverride &layer, CapabilitySource source, AIModelCapabilities &record)
{
    applyTri(layer.imageInput, record.imageInput, kImageInput, source, record.sources);
    applyTri(layer.pdfInput, record.pdfInput, kPdfInput, source, record.sources);
    // Any level a layer states is applied, so none there lowers a weaker layer's jsonSchema.
    if (layer.structuredOutput) {
        record.structuredOutput = *layer.structuredOutput;
        record.sources.insert(kStructuredOutput, source);
    }
    applyTri(layer.nativeCitations, record.nativeCitations, kNativeCitations, source, record.sources);
    applyTri(layer.reportsUsage, record.reportsUsage, kReportsUsage, source, record.sources);
    if (layer.contextWindowTokens) {
        record.contextWindowTokens = layer.contextWindowTokens;
        record.sources.insert(kContextWindowTokens, source);
    }
    if (layer.maxOutputTokens) {
        record.maxOutputTokens = layer.maxOutputTokens;
        record.sources.insert(kMaxOutputTokens, source);
    }
}

// For an anthropicMessages connection imageInput starts as yes from protocolDefault. With no hint
// or observation about images, a discovered model with acceptsImages false turns it to no with
// source discovery, and an override of unknown leaves both as they are.
AIModelCapabilities AIModelCapabilities::resolve(
    const AIConnection &connection, const QString &model, const std::optional<AIProviderPreset> &preset)
{
    AIModelCapabilities record = protocolDefaults(connection.wireProtocol);
    if (preset) {
        if (std::optional<AIModelCapabilityOverride> hint = preset->modelHint(model))
            apply(*hint, CapabilitySource::bundledHint, record);
    }
    for (const DiscoveredModel &discovered : connection.discoveredModels) {
        if (discovered.id != model)
            continue;
        AIModelCapabilityOverride layer;
        layer.imageInput = triOf(discovered.acceptsImages);
        layer.pdfInput = triOf(discovered.acceptsPDF);
        // Only true adds a level. Otherwise the layer stays silent and the protocol or hint value
        // is kept, rather than being lowered to none.
        if (discovered.supportsStructuredOutput == true)
            layer.structuredOutput = StructuredOutputLevel::jsonSchema;
        layer.contextWindowTokens = discovered.contextWindow;
        layer.maxOutputTokens = discovered.maxOutputTokens;
        apply(layer, CapabilitySource::discovery, record);
        // Just the first entry with this id counts, so a duplicate further down the list has no
        // effect.
        break;
    }
    if (const auto observed = connection.observedCapabilities.constFind(model);
        observed != connection.observedCapabilities.cend())
        apply(*observed, CapabilitySource::observed, record);
    if (const auto chosen = connection.capabilityOverrides.constFind(model);
        chosen != connection.capabilityOverrides.cend())
        apply(*chosen, CapabilitySource::override, record);
    // This runs after all the layers so that it fills a gap and never replaces a number: an
    // override of 4096 stays, while a non-cloud model with no known window gets 8192.
    if (connection.endpointKind != EndpointKind::cloud && !record.contextWindowTokens) {
        record.contextWindowTokens = localContextWindowDefault;
        record.sources.insert(kContextWindowTokens, CapabilitySource::protocolDefault);
    }
    return record;
}

QJsonObject AIModelCapabilities::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("streaming"), rawValue(streaming));
    o.insert(kImageInput, rawValue(imageInput));
    o.insert(kPdfInput, rawValue(pdfInput));
    o.insert(kStructuredOutput, rawValue(structuredOutput));
    o.insert(kNativeCitations, rawValue(nativeCitations));
    o.insert(kReportsUsage, rawValue(reportsUsage));
    aijson::putOptional(o, kContextWindowTokens, contextWindowTokens);
    aijson::putOptional(o, kMaxOutputTokens, maxOutputTokens);
    aijson::putOptional(o, QStringLiteral("maxImagesPerRequest"), maxImagesPerRequest);
    QJsonObject sourceObject;
    for (auto it = sources.begin(); it != sources.end(); ++it)
        sourceObject.insert(it.key(), rawValue(it.value()));
    o.insert(QStringLiteral("sources"), sourceObject);
    return o;
}

core::Result<AIModelCapabilities, core::DecodeError> AIModelCapabilities::fromJson(const QJsonObject &o)
{
    AIModelCapabilities c;
    aijson::FieldReader f;
    // take stores nothing once an error is set, so the calls need no checks between them and the
    // first failure in this order is the one returned.
    f.take(aijson::requiredEnum<Tri>(o, QStringLiteral("streaming"), &triFromRaw), c.streaming);
    f.take(aijson::requiredEnum<Tri>(o, kImageInput, &triFromRaw), c.imageInput);
    f.take(aijson::requiredEnum<Tri>(o, kPdfInput, &triFromRaw), c.pdfInput);
    f.take(aijson::requiredEnum<StructuredOutputLevel>(o, kStructuredOutput, &structuredOutputLevelFromRaw),
        c.structuredOutput);
    f.take(aijson::requiredEnum<Tri>(o, kNativeCitations, &triFromRaw), c.nativeCitations);
    f.take(aijson::requiredEnum<Tri>(o, kReportsUsage, &triFromRaw), c.reportsUsage);
    f.take(optionalInteger(o, kContextWindowTokens), c.contextWindowTokens);
    f.take(optionalInteger(o, kMaxOutputTokens), c.maxOutputTokens);
    f.take(optionalInteger(o, u"maxImagesPerRequest"), c.maxImagesPerRequest);
    QJsonObject sourceObject;
    if (f.take(requiredObject(o, u"sources"), sourceObject)) {
        for (auto it = sourceObject.begin(); it != sourceObject.end(); ++it) {
            const std::optional<CapabilitySource> source
                = it.value().isString() ? capabilitySourceFromRaw(it.value().toString()) : std::nullopt;
            // Text that names no source and values that are not text fail the same way. Setting
            // f.error directly hides no earlier failure, because this loop runs only if the reads
            // before it succeeded.
            if (!source) {
                f.error = core::DecodeError::dataCorrupted(it.key(), QStringLiteral("unknown source"))
                              .within(QStringLiteral("sources"));
                break;
            }
            c.sources.insert(it.key(), *source);
        }
    }
    if (f.error)
        return core::fail(*f.error);
    return c;
}

} // namespace ai
