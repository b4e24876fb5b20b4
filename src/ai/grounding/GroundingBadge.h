#pragma once

// What a finished answer rests on; every message carries one. The names are a file format
// (conversation files), compared exactly. The learner-facing text is groundingBadgeLabel
// (SourceLabels.h).
// Thread: any. Plain value.

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace ai::grounding {

enum class GroundingBadge { CourseMaterial, AttachedNoCitations, GeneralKnowledge };

QString groundingBadgeName(GroundingBadge badge);
std::optional<GroundingBadge> groundingBadgeFromName(const QString &name);

inline size_t qHash(GroundingBadge badge, size_t seed = 0) noexcept
{
    return ::qHash(int(badge), seed);
}

} // namespace ai::grounding
