#pragma once

// QuickActionRequest: what one quick action hands to the panel's submit: the task, the text the
// conversation shows for it, the action's own sources and the two source flags. The builders below
// are the actions of the quick-action row; "Explain figure" first checks that the model can see
// images. Display texts are resolved in the current locale.
// Thread: GUI thread (texts are translated there). Plain values.

#include "ai/conversations/AITask.h"
#include "ai/foundation/AIConnection.h"
#include "ai/grounding/SourceAttachment.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace ai {
struct AIProviderCatalogue;
}

namespace ai::panel {

struct QuickActionRequest
{
    conversations::AITask task = conversations::AITask::chat();
    std::optional<QString> displayText;
    QList<grounding::SourceAttachment> attachments;
    bool includeCurrentSources = true;
    bool onlyGivenSources = false;

    static QuickActionRequest summariseSlide();
    // The display text quotes the first 60 user-perceived characters; the attachment carries the
    // whole selection.
    static QuickActionRequest explainSelection(const QString &text, qint64 page);
    static QuickActionRequest explainSlide();
    static QuickActionRequest practice(qint64 count);
    static QuickActionRequest multipleChoice();
    static QuickActionRequest flashcards();
    static QuickActionRequest translate(const QString &language);
    // No sources at all: the example builds on the last answer.
    static QuickActionRequest workedExample();

    // Explain the figure on a page: the page image alone. Nothing without a page or a connection;
    // the refusal text when the tier's model does not (or not knowingly) take images.
    using FigureOutcome = std::variant<std::monostate, QuickActionRequest, QString>;
    static FigureOutcome explainFigure(std::optional<qint64> page, const std::optional<AIConnection> &connection,
        AIModelTier tier, const AIProviderCatalogue &catalogue);

    friend bool operator==(const QuickActionRequest &, const QuickActionRequest &) = default;
};

} // namespace ai::panel
