/*
 * Converts quality grades to their stored names and back, both by a linear search of the same
 * table.
 */
#include "ExtractionQuality.h"

#include <array>
#include <utility>

namespace ai::grounding {

namespace {
constexpr std::array<std::pair<ExtractionQuality, const char *>, 3> kQualityNames {{
    {ExtractionQuality::Good, "good"},
    {ExtractionQuality::Sparse, "sparse"},
    {ExtractionQuality::Empty, "empty"},
}};
} // namespace

// A grade without a row gives an empty string, which extractionQualityFromName turns into nullopt,
// so the enum and the table must grow together.
QString extractionQualityName(ExtractionQuality quality)
{
    for (const auto &[value, name] : kQualityNames) {
        if (value == quality)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<ExtractionQuality> extractionQualityFromName(const QString &name)
{
    for (const auto &[value, text] : kQualityNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

} // namespace ai::grounding
