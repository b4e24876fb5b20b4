#pragma once

// What a resume position measures: seconds of a video, pages of a document, or nothing.
// Stored as its raw text ("video", "document", "other").

#include <QString>

#include <optional>

namespace learning {

enum class LearningPositionKind { Video, Document, Other };

QString rawValue(LearningPositionKind kind);
std::optional<LearningPositionKind> learningPositionKindFromRawValue(const QString &text);

} // namespace learning
