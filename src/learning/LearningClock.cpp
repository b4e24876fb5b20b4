/*
 * Default clock and identifier source for stores given none.
 */
#include "LearningClock.h"

namespace learning {

QDateTime systemNow()
{
    return QDateTime::currentDateTimeUtc();
}

QUuid randomIdentifier()
{
    return QUuid::createUuid();
}

} // namespace learning
