/*
 * Turns each quick action into a plain value that pairs a task with its display text, its
 * attachments and two source flags. Most builders are a single call to make(), whose defaults mean
 * no attachments, current sources included and no restriction to the given ones. explainFigure()
 * is the exception: it resolves what the connection's model can do first, and may return nothing
 * or a refusal text instead of a request.
 */
#include "ai/panel/QuickActionRequest.h"

#include "ai/foundation/AIModelCapabilities.h"
#include "ai/foundation/AIProviderCatalogue.h"
#include "ai/panel/PanelTexts.h"
#include "core/Graphemes.h"

namespace ai::panel {

using conversations::AITask;
using grounding::SourceAttachment;

namespace {

constexpr qsizetype kQuotedCharacters = 60;

QuickActionRequest make(AITask task, QString display, QList<SourceAttachment> attachments = {},
    bool includeCurrent = true, bool onlyGiven = false)
{
    return {std::move(task), std::move(display), std::move(attachments), includeCurrent, onlyGiven};
}

// The first user-perceived characters of a selection that may be megabytes long. Boundaries found
// in a leading slice are the text's own except at the slice's end, so the slice answers whenever
// it holds more clusters than asked for; otherwise the whole text is measured.
QString quotedStart(const QString &text)
{
    constexpr qsizetype kSlice = 4096;
    if (text.size() > kSlice) {
        const QStringView slice = QStringView(text).left(kSlice);
        const std::vector<qsizetype> bounds = core::graphemeBoundaries(slice);
        // The bounds include both ends, so 62 of them mean 61 clusters, and bounds[60] is then a
        // true boundary inside the slice. With exactly 60 clusters, bounds[60] would be the
        // slice's end, which may split a cluster, so that case goes on to the full text.
        if (qsizetype(bounds.size()) - 1 > kQuotedCharacters)
            return slice.left(bounds[size_t(kQuotedCharacters)]).toString();
    }
    return core::graphemePrefix(text, kQuotedCharacters);
}

} // namespace

QuickActionRequest QuickActionRequest::summariseSlide()
{
    return make(AITask::summariseSlide(), panelTexts::summariseSlideDisplay());
}

QuickActionRequest QuickActionRequest::explainSelection(const QString &text, qint64 page)
{
    return make(AITask::explainSelection(), panelTexts::explainSelectionDisplay(quotedStart(text)),
        {SourceAttachment::selection(text, page)});
}

QuickActionRequest QuickActionRequest::explainSlide()
{
    // The same task as explainSelection() but without an attachment; only the current sources,
    // included by default, give it material.
    return make(AITask::explainSelection(), panelTexts::explainSlideDisplay());
}

QuickActionRequest QuickActionRequest::practice(qint64 count)
{
    return make(AITask::practice(count, QStringLiteral("mixed")), panelTexts::practiceDisplay(count));
}

QuickActionRequest QuickActionRequest::multipleChoice()
{
    // Shares the practice task with practice(); the kind string and the fixed count of 5 set it
    // apart.
    return make(AITask::practice(5, QStringLiteral("mcq")), panelTexts::multipleChoiceDisplay());
}

QuickActionRequest QuickActionRequest::flashcards()
{
    return make(AITask::flashcards(5), panelTexts::flashcardsDisplay());
}

QuickActionRequest QuickActionRequest::translate(const QString &language)
{
    return make(AITask::translate(language), panelTexts::translateDisplay(language));
}

QuickActionRequest QuickActionRequest::workedExample()
{
    return make(AITask::workedExample(), panelTexts::workedExampleDisplay(), {}, false, false);
}

QuickActionRequest::FigureOutcome QuickActionRequest::explainFigure(std::optional<qint64> page,
    const std::optional<AIConnection> &connection, AIModelTier tier, const AIProviderCatalogue &catalogue)
{
    // Checked before anything else, since both optionals are dereferenced below.
    if (!page || !connection)
        return std::monostate {};
    const QString model = connection->model(tier);
    const AIModelCapabilities capabilities
        = AIModelCapabilities::resolve(*connection, model, catalogue.preset(connection->presetID));
    // Anything but a definite yes is refused, so a model with unknown abilities is treated like
    // one that cannot take images.
    if (capabilities.imageInput != Tri::yes)
        return panelTexts::figureRefusal(model);
    // The last argument sets onlyGivenSources, which marks the page image as the only source even
    // though includeCurrentSources is also true.
    return make(AITask::explainFigure(), panelTexts::explainFigureDisplay(*page), {SourceAttachment::pageImage(*page)},
        true, true);
}

} // namespace ai::panel
