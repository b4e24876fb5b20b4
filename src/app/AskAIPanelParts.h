#pragma once

// The bodies of answers that hold a generated practice set or flashcard deck, for the Ask-AI
// panel's message views: the message's `structured` payload decoded as a practice set (practised
// in a PracticeView, whose attempts are recorded through the services' conversation store) or as a
// flashcard deck (a FlashcardsView). A payload that is missing, does not decode or holds no
// question or card gives no view, and the message shows its text.
//
// Thread: GUI thread. Ownership: the practice factory holds the services weakly; once they are gone
// it makes no view. A view made has no parent; the message view takes it.

#include "ai/panel/MessageBodies.h"

namespace ai {
class AIServices;
}

namespace app {

ai::panel::MessageBodies messageBodies(ai::AIServices &services);

} // namespace app
