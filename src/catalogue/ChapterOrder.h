#pragma once

// The order of a course's chapters: by position, chapters with a position first; equal or missing
// positions by title the way file lists sort names (case-insensitive, embedded numbers by value,
// so "Part 2" comes before "Part 10"); otherwise the reply order is kept (stable).
// Thread: any; each thread uses its own collator.

#include "LinkedLernit.h"

#include <QList>
#include <QStringView>

namespace catalogue {

// <0, 0 or >0 as `a` sorts before, with or after `b`; independent of the user's locale.
int compareTitlesForDisplay(QStringView a, QStringView b);

bool chapterSortsBefore(const LinkedLernit &a, const LinkedLernit &b);

void sortChapters(QList<LinkedLernit> &chapters);

} // namespace catalogue
