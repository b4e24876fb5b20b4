/*
 * Maps position kinds to their stored text and back, and picks the kind for a component.
 */
#include "LearningPositionKind.h"

namespace learning {

QString rawValue(LearningPositionKind kind)
{
    switch (kind) {
    case LearningPositionKind::Video:
        return QStringLiteral("video");
    case LearningPositionKind::Document:
        return QStringLiteral("document");
    case LearningPositionKind::Other:
        return QStringLiteral("other");
    }
    return {};
}

std::optional<LearningPositionKind> learningPositionKindFromRawValue(const QString &text)
{
    // Searching through rawValue() keeps both directions in step. A new kind must join this list,
    // or its stored text gives nullopt. The match is exact: "Video" is not "video".
    for (LearningPositionKind kind :
        {LearningPositionKind::Video, LearningPositionKind::Document, LearningPositionKind::Other}) {
        if (rawValue(kind) == text)
            return kind;
    }
    return std::nullopt;
}

LearningPositionKind positionKindOf(const catalogue::LernitComponent &component)
{
    // The video test comes first, so a component that passes both tests counts as a video.
    if (component.isVideo())
        return LearningPositionKind::Video;
    if (component.isDocument())
        return LearningPositionKind::Document;
    return LearningPositionKind::Other;
}

} // namespace learning
