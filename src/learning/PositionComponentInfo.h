#pragma once

// What a resume position takes from the component it belongs to: the kind it measures, the
// component's type text as delivered and its content version.

#include "LearningPositionKind.h"

#include <QString>

#include <optional>

namespace learning {

struct PositionComponentInfo
{
    LearningPositionKind kind = LearningPositionKind::Other;
    QString type;
    std::optional<QString> version;

    bool operator==(const PositionComponentInfo &) const = default;
};

} // namespace learning
