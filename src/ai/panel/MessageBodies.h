#pragma once

// MessageBodies: how an answer that holds a generated practice set or flashcard deck is drawn.
// Those views live on a floor above the panel, so the app hands their factories down. A factory
// takes the message (its `structured` payload is the encoded set or deck) and the function that
// opens a bare citation marker; it returns the view, or nullptr when the payload does not decode
// as that kind, and the message then shows its text instead. A missing factory counts as a
// payload that does not decode.
// Thread: GUI thread.

#include "ai/conversations/AIMessage.h"

#include <QString>

#include <functional>

class QWidget;

namespace ai::panel {

struct MessageBodies
{
    using MarkerOpener = std::function<void(const QString &marker)>;
    using Factory = std::function<QWidget *(const conversations::AIMessage &message, MarkerOpener openMarker)>;

    Factory practiceSet;
    Factory flashcards;
};

} // namespace ai::panel
