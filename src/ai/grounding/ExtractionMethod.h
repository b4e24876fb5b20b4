#pragma once

// How the text of a source was obtained. The names are a file format (conversation files, summary
// job files, the extraction cache): they are compared exactly, letter case included.
// Thread: any. Plain value.

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace ai::grounding {

enum class ExtractionMethod { TextLayer, Ocr, UserProvided, Catalogue, Image };

QString extractionMethodName(ExtractionMethod method);
std::optional<ExtractionMethod> extractionMethodFromName(const QString &name);

inline size_t qHash(ExtractionMethod method, size_t seed = 0) noexcept
{
    return ::qHash(int(method), seed);
}

} // namespace ai::grounding
