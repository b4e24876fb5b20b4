#pragma once

// What a resume position measures: seconds of a video, pages of a document, or nothing.
// Stored as its raw text ("video", "document", "other").

#include "catalogue/LernitComponent.h"

#include <QString>

#include <optional>

namespace learning {

enum class LearningPositionKind { Video, Document, Other };

QString rawValue(LearningPositionKind kind);
std::optional<LearningPositionKind> learningPositionKindFromRawValue(const QString &text);

// What a new position of the component measures: a video, else paged content, else nothing.
LearningPositionKind positionKindOf(const catalogue::LernitComponent &component);

} // namespace learning
