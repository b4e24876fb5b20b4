#pragma once

// AIConnection: one configured route to an AI provider account (preset, protocol, base URL, key
// style, models per tier, parameters, dialect, what was learned about the endpoint, consent, last
// test, model list). Keys and header values are never part of it: they live in the credential
// vault under the record's id. JSON decoding is strict (only `dialect` is tolerant); unknown keys
// are ignored; optional fields are written only when present.
// Thread: value type, any thread; AIConnectionStore is its single writer.

#include "AIAuthStyle.h"
#include "AIChatDialect.h"
#include "AIConnectionTestResult.h"
#include "AIConsentRecord.h"
#include "AIModelPricing.h"
#include "AIObservedAdaptations.h"
#include "AIParameters.h"
#include "AIWireProtocol.h"
#include "AzureSettings.h"
#include "CapabilityValues.h"
#include "DiscoveredModel.h"
#include "EndpointKind.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace ai {

enum class AIModelTier { everyday, complex };

struct AIConnection
{
    QUuid id;
    QString name;
    QString presetID;
    AIWireProtocol wireProtocol = AIWireProtocol::openAIChat;
    AIAuthStyle authStyle = AIAuthStyle::bearer;
    QUrl baseURL;
    std::optional<QString> regionID;
    std::optional<QString> workspaceID;
    EndpointKind endpointKind = EndpointKind::cloud;
    bool allowsInsecureLocalHTTP = false;
    QString defaultModel;
    std::optional<QString> everydayModel;
    std::optional<QString> complexModel;
    std::optional<AzureSettings> azure;
    AIParameters parameters;
    AIChatDialect dialect;
    std::optional<QString> anthropicVersion;
    QStringList extraHeaderNames;
    QMap<QString, AIModelCapabilityOverride> capabilityOverrides;
    QMap<QString, AIModelCapabilityOverride> observedCapabilities;
    AIObservedAdaptations observedAdaptations;
    QMap<QString, AIModelPricing> pricing;
    bool endpointIsStateless = false;
    bool hasStoredSecret = false;
    AIConsentRecord consent;
    std::optional<AIConnectionTestResult> lastTest;
    QList<DiscoveredModel> discoveredModels;
    QDateTime createdAt;
    QDateTime updatedAt;

    // The model a request of the tier uses: the tier's model trimmed when not blank, else
    // defaultModel, also trimmed (a stray space would otherwise reach the provider).
    QString model(AIModelTier tier) const;
    // Whether the complex tier uses another model than the everyday tier.
    bool hasDistinctComplexModel() const;
    // The base URL's host with percent-escapes decoded, or the whole URL when it has no host.
    QString host() const;

    QJsonObject toJson() const;
    static core::Result<AIConnection, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIConnection &) const = default;
};

} // namespace ai
