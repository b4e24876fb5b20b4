#pragma once

// PanelExtensions: what the app hands the Ask-AI panel from the floors above it: how practice sets
// and flashcard decks are drawn in answers, and the deck-summary runner with its plan sheet. Either
// may be missing (tests of the panel alone): answers then show their text, and the deck-summary
// card, its chip and the running-summary rule are absent.
// Thread: GUI thread.

#include "ai/panel/MessageBodies.h"

#include <QPointer>

namespace ai::panel {

class DeckSummaries;

struct PanelExtensions
{
    MessageBodies bodies;
    QPointer<DeckSummaries> summaries;
};

} // namespace ai::panel
