#pragma once

#include <QtGlobal>

#include <limits>

namespace learning {

// One more counted change. A revision already at the largest value (only a file written
// elsewhere can hold one) stays there rather than wrapping to a negative number.
inline qint64 nextRevision(qint64 revision)
{
    return revision == std::numeric_limits<qint64>::max() ? revision : revision + 1;
}

} // namespace learning
