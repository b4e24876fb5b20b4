#pragma once

// How well a cited source supports the statement that cites it. The names are a file format
// (conversation files), compared exactly, letter case included.
// Thread: any. Plain value.

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace ai::grounding {

enum class CitationStrength { Supported, Weak, Unchecked };

QString citationStrengthName(CitationStrength strength);
std::optional<CitationStrength> citationStrengthFromName(const QString &name);

inline size_t qHash(CitationStrength strength, size_t seed = 0) noexcept
{
    return ::qHash(int(strength), seed);
}

} // namespace ai::grounding
