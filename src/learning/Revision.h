#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <limits>

namespace learning {

// One more counted change. A revision already at the largest value (only a file written
// elsewhere can hold one) stays there rather than wrapping to a negative number.
inline qint64 nextRevision(qint64 revision)
{
    return revision == std::numeric_limits<qint64>::max() ? revision : revision + 1;
}

// A learner's change to a record, position or bookmark moves its update date and its revision as
// one; a catalogue copy moves neither.
template <typename Record> void markChanged(Record &record, const QDateTime &now)
{
    record.updatedAt = now;
    record.revision = nextRevision(record.revision);
}

} // namespace learning
