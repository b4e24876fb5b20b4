/*
 * Converts extraction methods to their stored names and back by searching one table, so the two
 * directions cannot disagree.
 */
#include "ExtractionMethod.h"

#include <array>
#include <utility>

namespace ai::grounding {

namespace {
// A new method needs a row here: without one its name comes out empty and cannot be read back.
// Changing a string makes files already stored unreadable.
constexpr std::array<std::pair<ExtractionMethod, const char *>, 5> kMethodNames {{
    {ExtractionMethod::TextLayer, "textLayer"},
    {ExtractionMethod::Ocr, "ocr"},
    {ExtractionMethod::UserProvided, "userProvided"},
    {ExtractionMethod::Catalogue, "catalogue"},
    {ExtractionMethod::Image, "image"},
}};
} // namespace

QString extractionMethodName(ExtractionMethod method)
{
    for (const auto &[value, name] : kMethodNames) {
        if (value == method)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<ExtractionMethod> extractionMethodFromName(const QString &name)
{
    for (const auto &[value, text] : kMethodNames) {
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

} // namespace ai::grounding
