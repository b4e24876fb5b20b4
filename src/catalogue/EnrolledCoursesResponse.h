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
        core::json::Read<EnrolmentResponse<EnrolledCourse>> response
            = EnrolmentResponse<EnrolledCourse>::fromJson(reply);
        if (!response)
            return response.failure();
        return EnrolledCoursesResponse {std::move(response).value().rows};
    }

    bool operator==(const EnrolledCoursesResponse &) const = default;
};

} // namespace catalogue
