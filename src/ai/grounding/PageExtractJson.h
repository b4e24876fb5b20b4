#pragma once

// The JSON form of a PageExtract as the extraction cache keeps it: the members hasImages, method,
// pageIndex, printedLabel (only when present), quality and text. Every member but printedLabel is
// required on reading; the method and quality names are compared exactly; unknown members are
// ignored. Thread: pure functions, any thread.

#include "ai/grounding/PageExtract.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QJsonObject>

namespace ai::grounding {

QJsonObject pageExtractToJson(const PageExtract &extract);
core::Result<PageExtract, core::DecodeError> pageExtractFromJson(const QJsonObject &object);

} // namespace ai::grounding
