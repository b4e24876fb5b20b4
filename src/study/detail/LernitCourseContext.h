#pragma once

// The Course a Lernit page was opened from. A plain value.

#include <QString>

namespace study {

struct LernitCourseContext
{
    qint64 id = 0; // the Course identifier
    QString title; // the Course's display title

    bool operator==(const LernitCourseContext &) const = default;
};

} // namespace study
