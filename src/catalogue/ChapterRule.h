#pragma once

// The chapter rule of the course lists: a course's effective chapter count is the number of its
// linked Lernits when the platform states no chapter count, else the larger of the two; only
// courses with an effective count above zero are shown. Pure functions; any thread.

#include "VarnelCourse.h"

#include <QList>

namespace catalogue {

qint64 effectiveChapterCount(const VarnelCourse &course);
// The courses that satisfy the rule, in their order.
QList<VarnelCourse> coursesWithChapters(const QList<VarnelCourse> &courses);

} // namespace catalogue
