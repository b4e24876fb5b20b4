/*
 * Converts badges to their stored names and back through one shared table.
 */
#include "GroundingBadge.h"

#include <array>
#include <utility>

namespace ai::grounding {

namespace {
constexpr std::array<std::pair<GroundingBadge, const char *>, 3> kBadgeNames {{
    {GroundingBadge::CourseMaterial, "courseMaterial"},
    {GroundingBadge::AttachedNoCitations, "attachedNoCitations"},
    {GroundingBadge::GeneralKnowledge, "generalKnowledge"},
}};
} // namespace

QString groundingBadgeName(GroundingBadge badge)
{
    for (const auto &[value, name] : kBadgeNames) {
        if (value == badge)
            return QString::fromLatin1(name);
    }
    return {};
}

// An unknown name, or one in another letter case such as "coursematerial", gives nullopt rather
// than a default badge, so the caller decides what to do with it.
std::optional<GroundingBadge> groundingBadgeFromName(const QString &name)
{
    for (const auto &[value, text] : kBadgeNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

} // namespace ai::grounding
