#pragma once

// Flashcards: the one flashcard-deck type, shared with the note appender below this floor; its
// JSON form is PracticeJson's.
// Thread: any. Plain value.

#include "notes/Flashcards.h"

namespace ai::practice {

using Flashcards = notes::Flashcards;

} // namespace ai::practice
