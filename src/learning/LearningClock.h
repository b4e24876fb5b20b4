#pragma once

// What the learning stores ask of the outside world besides files: the current date and new
// record identifiers. Injected so that tests run with a fixed clock and predictable identifiers.

#include <QDateTime>
#include <QUuid>

#include <functional>

namespace learning {

using LearningClock = std::function<QDateTime()>;
using IdentifierMaker = std::function<QUuid()>;

// The system clock in UTC, to the millisecond.
QDateTime systemNow();
// A new random (version 4) UUID.
QUuid randomIdentifier();

} // namespace learning
