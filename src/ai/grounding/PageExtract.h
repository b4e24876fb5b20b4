#pragma once

// PageExtract: the text of one deck page as grounding uses it, with how it was obtained and how
// usable it is. Made by the source extractor, indexed by retrieval, kept in the extraction cache.
// Thread: any. Plain value, compared field by field.

#include "ai/grounding/ExtractionMethod.h"
#include "ai/grounding/ExtractionQuality.h"

#include <QString>

#include <optional>

namespace ai::grounding {

struct PageExtract {
    int pageIndex = 0; // 1-based
    // The page's own label (a roman numeral, say), only when non-empty and not the page number.
    std::optional<QString> printedLabel;
    QString text;
    ExtractionQuality quality = ExtractionQuality::Empty;
    ExtractionMethod method = ExtractionMethod::TextLayer;
    bool hasImages = false;

    friend bool operator==(const PageExtract &, const PageExtract &) = default;
};

} // namespace ai::grounding
