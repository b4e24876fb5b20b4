/*
 * Maps strengths to names and back by searching one table, so the two directions cannot disagree.
 */
#include "CitationStrength.h"

#include <array>
#include <utility>

namespace ai::grounding {

namespace {
// A new enum value needs an entry here: without one its name comes out as a null string, which the
// reverse lookup answers with nullopt.
constexpr std::array<std::pair<CitationStrength, const char *>, 3> kStrengthNames {{
    {CitationStrength::Supported, "supported"},
    {CitationStrength::Weak, "weak"},
    {CitationStrength::Unchecked, "unchecked"},
}};
} // namespace

QString citationStrengthName(CitationStrength strength)
{
    for (const auto &[value, name] : kStrengthNames) {
        if (value == strength)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<CitationStrength> citationStrengthFromName(const QString &name)
{
    for (const auto &[value, text] : kStrengthNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

} // namespace ai::grounding
