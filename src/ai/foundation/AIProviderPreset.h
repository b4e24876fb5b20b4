#pragma once

// AIProviderPreset: one provider the learner can pick for a new connection, as read from the
// presets file: protocols, key style, regional base-URL templates, suggested models, capability
// hints, wire switches, links and notes. Decoding is strict except for the dialect.
// Thread: value type, any thread.

#include "AIAuthStyle.h"
#include "AIChatDialect.h"
#include "AIWireProtocol.h"
#include "CapabilityValues.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace ai {

struct AIProviderPreset
{
    struct Region
    {
        QString id;
        QString label;
        QString baseURL; // may hold "{workspace}"
        std::optional<bool> needsWorkspace;
        std::optional<QString> note;
        bool operator==(const Region &) const = default;
    };
    struct Discovery
    {
        QString kind;
        std::optional<QString> path;
        bool operator==(const Discovery &) const = default;
    };
    struct Links
    {
        std::optional<QString> keys;
        std::optional<QString> billing;
        std::optional<QString> docs;
        std::optional<QString> privacy;
        bool operator==(const Links &) const = default;
    };
    struct ModelHint
    {
        QString match; // a model id, or a prefix followed by "*"
        AIModelCapabilityOverride capabilities; // reportsUsage always absent
        bool operator==(const ModelHint &) const = default;
    };

    QString id;
    QString displayName;
    QString tier; // "mandatory", "preset", "local", "custom"; anything else is not offered
    QList<AIWireProtocol> protocols;
    AIWireProtocol defaultProtocol = AIWireProtocol::openAIChat;
    AIAuthStyle authStyle = AIAuthStyle::bearer;
    QList<Region> regions;
    std::optional<QMap<QString, QMap<QString, QString>>> protocolBaseURLs; // region -> protocol raw value -> template
    Discovery discovery;
    std::optional<QString> suggestedEveryday;
    std::optional<QString> suggestedComplex;
    std::optional<QList<ModelHint>> modelHints;
    std::optional<AIChatDialect> dialect;
    std::optional<QString> anthropicVersion;
    std::optional<bool> endpointIsStateless;
    std::optional<QStringList> predeclaredHeaders;
    std::optional<QString> modelFieldLabel;
    Links links;
    QString verifiedOn;
    QString verification;
    std::optional<QString> notes;
    std::optional<QStringList> hiddenInRegions;

    // The base-URL text for a connection. A workspace id replaces "{workspace}"; a blank one, or
    // one that would move the URL's host ("/", "@", "#", ":", "?", "\", "%", white space), leaves
    // the placeholder "WORKSPACE-ID", which the editor's validation refuses.
    QString baseURL(AIWireProtocol protocol, const std::optional<QString> &regionID,
        const std::optional<QString> &workspaceID) const;
    // The first hint matching the model id (exact, or prefix before a trailing "*").
    std::optional<AIModelCapabilityOverride> modelHint(const QString &modelID) const;

    static core::Result<AIProviderPreset, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIProviderPreset &) const = default;
};

} // namespace ai
