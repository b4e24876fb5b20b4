#pragma once

// AIModelCapabilities: what one model on one connection can do, resolved from five layers, each
// stronger than the one before: the wire protocol's defaults, the preset's model hint, the
// endpoint's model list, what earlier requests revealed, and the learner's override. Every
// resolved field remembers the layer that set it in `sources`. An "unknown" never replaces a
// weaker layer's value and a missing number never erases one.
// Thread: pure value code, any thread.

#include "AIConnection.h"
#include "AIProviderPreset.h"
#include "AIWireProtocol.h"
#include "CapabilityValues.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

namespace ai {

enum class CapabilitySource { override, observed, discovery, bundledHint, protocolDefault };

QString rawValue(CapabilitySource source);
std::optional<CapabilitySource> capabilitySourceFromRaw(const QString &raw);

struct AIModelCapabilities
{
    static constexpr qint64 localContextWindowDefault = 8192;

    Tri streaming = Tri::yes;
    Tri imageInput = Tri::unknown;
    Tri pdfInput = Tri::unknown;
    StructuredOutputLevel structuredOutput = StructuredOutputLevel::none;
    Tri nativeCitations = Tri::no;
    Tri reportsUsage = Tri::unknown;
    std::optional<qint64> contextWindowTokens;
    std::optional<qint64> maxOutputTokens;
    std::optional<qint64> maxImagesPerRequest; // never set by the resolution
    QMap<QString, CapabilitySource> sources;

    static AIModelCapabilities protocolDefaults(AIWireProtocol protocol);
    static void apply(const AIModelCapabilityOverride &layer, CapabilitySource source, AIModelCapabilities &record);
    static AIModelCapabilities resolve(
        const AIConnection &connection, const QString &model, const std::optional<AIProviderPreset> &preset);

    QJsonObject toJson() const;
    static core::Result<AIModelCapabilities, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIModelCapabilities &) const = default;
};

} // namespace ai
