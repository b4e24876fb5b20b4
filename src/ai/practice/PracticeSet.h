#pragma once

// PracticeSet: the one practice-set type, shared with the note appender below this floor, which
// reads the same value; its JSON form is PracticeJson's.
// Thread: any. Plain value.

#include "notes/PracticeSet.h"

namespace ai::practice {

using PracticeSet = notes::PracticeSet;

} // namespace ai::practice
