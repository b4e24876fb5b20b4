#pragma once

// AIMessage: one message of a conversation (a question, an answer or a local notice), with what
// went with it (source pack, connection, model) and what came back (citations, usage, the parsed
// practice set, provider items to replay). Identity is `id`; equality is field by field.
// JSON: one member per field named as the field; optional members left out when absent (null
// reads as absent), lists always written; bytes as Base64; unknown members dropped.
// Thread: any. Plain value.

#include "AIMessageState.h"
#include "MessageKind.h"
#include "ai/foundation/AIErrorSummary.h"
#include "ai/foundation/AIRole.h"
#include "ai/foundation/AIUsage.h"
#include "ai/grounding/Citation.h"
#include "ai/grounding/GroundingBadge.h"
#include "core/DecodeError.h"
#include "core/JsonWrite.h"
#include "core/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace ai::conversations {

struct AIMessage
{
    QUuid id;
    AIRole role = AIRole::user;
    QString text;
    AIMessageState state = AIMessageState::Complete;
    MessageKind kind;
    std::optional<QUuid> sourcePackID;
    std::optional<QUuid> connectionID;
    std::optional<QString> connectionName;
    std::optional<QString> endpointHost;
    std::optional<QString> requestedModel;
    std::optional<QString> serverModel;
    grounding::GroundingBadge grounding = grounding::GroundingBadge::GeneralKnowledge;
    QList<grounding::Citation> citations;
    qint64 removedCitationCount = 0;
    std::optional<AIUsage> usage;
    std::optional<QByteArray> structured;
    std::optional<QList<QByteArray>> replayItems;
    std::optional<QString> reasoningEcho;
    std::optional<AIErrorSummary> error;
    QStringList adaptationNotes;
    std::optional<qint64> promptVersion;
    QStringList attachmentLabels;
    std::optional<QString> task;
    std::optional<QString> promptText;
    QDateTime createdAt;

    core::Result<QJsonObject, core::json::EncodeError> toJson() const;
    static core::Result<AIMessage, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIMessage &) const = default;
};

} // namespace ai::conversations
