#pragma once

// How usable the text of a source is. The names are a file format, compared exactly.
// Thread: any. Plain value.

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace ai::grounding {

enum class ExtractionQuality { Good, Sparse, Empty };

QString extractionQualityName(ExtractionQuality quality);
std::optional<ExtractionQuality> extractionQualityFromName(const QString &name);

inline size_t qHash(ExtractionQuality quality, size_t seed = 0) noexcept
{
    return ::qHash(int(quality), seed);
}

} // namespace ai::grounding
