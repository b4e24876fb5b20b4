#pragma once

// CourseFetchResult: what LernitAPIClient::fetchCourses brings back: every course received, in
// page order, each id once (first occurrence kept).
// Thread: a plain value.

#include "VarnelCourse.h"

#include <QList>

namespace catalogue {

struct CourseFetchResult
{
    QList<VarnelCourse> courses;
    qint64 total = 0; // page 1's advertised total
    qint64 loadedPageCount = 0; // pages fetched
    qint64 lastPage = 1; // page 1's last page, at least 1
    qint64 droppedRecords = 0; // rows over the record caps, left out as malformed
};

} // namespace catalogue
