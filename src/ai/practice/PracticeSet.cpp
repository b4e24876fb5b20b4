/*
 * Finds an item by exact, case-sensitive id and returns a copy of the first match.
 */
#include "PracticeSet.h"

namespace ai::practice {

std::optional<PracticeSet::Item> PracticeSet::item(const QString &id) const
{
    for (const Item &candidate : items) {
        if (candidate.id == id)
            return candidate;
    }
    return std::nullopt;
}

} // namespace ai::practice
