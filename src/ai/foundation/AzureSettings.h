#pragma once

// AzureSettings: Azure OpenAI deployment settings of a connection. Strict JSON, all keys required.
// Thread: value type, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

namespace ai {

struct AzureSettings
{
    bool useV1Path = true;
    QString deployment;
    QString apiVersion = QStringLiteral("2024-10-21");

    QJsonObject toJson() const;
    static core::Result<AzureSettings, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AzureSettings &) const = default;
};

} // namespace ai
