#pragma once

// AIModelPricing: price of one million input or output tokens of a model. Both optional.
// Thread: value type, any thread.

#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>

#include <optional>

namespace ai {

struct AIModelPricing
{
    std::optional<double> inputPerMillion;
    std::optional<double> outputPerMillion;

    QJsonObject toJson() const;
    static core::Result<AIModelPricing, core::DecodeError> fromJson(const QJsonObject &object);

    bool operator==(const AIModelPricing &) const = default;
};

} // namespace ai
