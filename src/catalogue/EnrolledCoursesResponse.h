#pragma once

// The learner's enrolled courses, read with the rules of EnrolmentResponse. Thread: a plain value.

#include "EnrolledCourse.h"
#include "EnrolmentResponse.h"

namespace catalogue {

struct EnrolledCoursesResponse
{
    QList<EnrolledCourse> courses; // in reply order

    static core::json::Read<EnrolledCoursesResponse> fromJson(const QJsonValue &reply)
    {
        CORE_TRY_ASSIGN(EnrolmentResponse<EnrolledCourse> response, EnrolmentResponse<EnrolledCourse>::fromJson(reply));
        return EnrolledCoursesResponse {std::move(response).rows};
    }

    bool operator==(const EnrolledCoursesResponse &) const = default;
};

} // namespace catalogue
