#pragma once

// DiscoveredModel: one entry of an endpoint's model list. Only `id` is required.
// Thread: value type, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace ai {

struct DiscoveredModel
{
    QString id;
    std::optional<QString> displayName;
    std::optional<qint64> contextWindow;
    std::optional<qint64> maxOutputTokens;
    std::optional<bool> acceptsImages;
    std::optional<bool> acceptsPDF;
    std::optional<bool> supportsReasoning;
    std::optional<bool> supportsStructuredOutput;
    std::optional<double> inputPricePerMillion;
    std::optional<double> outputPricePerMillion;

    QJsonObject toJson() const;
    static core::Result<DiscoveredModel, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const DiscoveredModel &) const = default;
};

} // namespace ai
