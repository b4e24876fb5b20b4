/*
 * Counts a course's chapters from two sources and filters course lists by that count.
 */
#include "ChapterRule.h"

#include <algorithm>

namespace catalogue {

qint64 effectiveChapterCount(const VarnelCourse &course)
{
    const qint64 linked = course.linkedLernits().size();
    // Stated 2 with 5 linked gives 5; stated 0 with none linked gives 0, which drops the course.
    return course.chapterCount() ? std::max(*course.chapterCount(), linked) : linked;
}

QList<VarnelCourse> coursesWithChapters(const QList<VarnelCourse> &courses)
{
    QList<VarnelCourse> kept;
    kept.reserve(courses.size());
    std::copy_if(courses.cbegin(), courses.cend(), std::back_inserter(kept),
        [](const VarnelCourse &course) { return effectiveChapterCount(course) > 0; });
    return kept;
}

} // namespace catalogue
