#pragma once

// EnrolledCourse: one row of the learner's enrolled courses: the course object itself with a
// "certificate" member beside its fields. The row fails only when the course does; an unusable
// certificate reads as none. Thread: a plain value.

#include "LernitCertificate.h"
#include "VarnelCourse.h"
#include "core/JsonRead.h"

#include <QJsonValue>

#include <optional>

namespace catalogue {

struct EnrolledCourse
{
    VarnelCourse course;
    std::optional<LernitCertificate> certificate;

    qint64 id() const { return course.id(); }

    static core::json::Read<EnrolledCourse> fromJson(const QJsonValue &row);

    bool operator==(const EnrolledCourse &) const = default;
};

} // namespace catalogue
