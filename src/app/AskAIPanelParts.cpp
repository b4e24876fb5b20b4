/*
 * Supplies two factories that turn a message's structured payload into a widget: decode it, reject
 * an empty result, then move the decoded value and the marker opener into a new view. Null tells
 * the caller there is no view to show.
 */
#include "AskAIPanelParts.h"

#include "ai/conversations/AIConversationStore.h"
#include "ai/practice/PracticeJson.h"
#include "ai/services/AIServices.h"
#include "ai/summaries/views/FlashcardsView.h"
#include "ai/summaries/views/PracticeView.h"

#include <QPointer>

namespace app {

using ai::conversations::AIMessage;
using ai::panel::MessageBodies;
using ai::practice::PracticeJson;

ai::panel::MessageBodies messageBodies(ai::AIServices &services)
{
    MessageBodies bodies;
    // The factory may be called long after this function returns, so the services are captured
    // weakly and checked on each call.
    bodies.practiceSet = [services = QPointer<ai::AIServices>(&services)](
                             const AIMessage &message, MessageBodies::MarkerOpener openMarker) -> QWidget * {
        if (!services || !message.structured)
            return nullptr;
        auto set = PracticeJson::practiceSet(*message.structured);
        if (!set || set->items.isEmpty())
            return nullptr;
        // The message id goes along with the conversation store so that attempts can be tied to
        // this message.
        return new ai::summaries::views::PracticeView(
            std::move(*set), message.id, &services->conversations(), std::move(openMarker));
    };
    // Captures nothing, as this view needs no store.
    bodies.flashcards = [](const AIMessage &message, MessageBodies::MarkerOpener openMarker) -> QWidget * {
        if (!message.structured)
            return nullptr;
        auto deck = PracticeJson::flashcards(*message.structured);
        if (!deck || deck->cards.isEmpty())
            return nullptr;
        return new ai::summaries::views::FlashcardsView(std::move(*deck), std::move(openMarker));
    };
    return bodies;
}

} // namespace app
