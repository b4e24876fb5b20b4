#pragma once

// What one catalogue record (a Lernit or a course, as a page row) and one whole fetch may hold.
// A real record is a title, a summary of a few sentences, a description of a few pages, an
// instructor name and a handful of addresses: a few kilobytes. The caps below sit far above that
// (a description of 100,000 characters is a short book) and only stop a server that sends
// records no one could read, which would otherwise be kept in memory many thousands at a time.
// Internal to the catalogue library. Thread: pure functions.

#include <QJsonValue>

namespace catalogue::caps {

// One text anywhere in a record (title, summary, description, a name, an address), in UTF-16 units.
inline constexpr qsizetype maximumTextLength = 100'000;
// All the texts of one record together.
inline constexpr qsizetype maximumRecordTextLength = 250'000;
// One list anywhere in a record (quiz or Brevix addresses, a course's linked Lernits).
inline constexpr qsizetype maximumListEntries = 500;
// Whether a page row is over any record cap (then it is dropped as malformed and counted).
bool exceedsRecordCaps(const QJsonValue &row);

} // namespace catalogue::caps
