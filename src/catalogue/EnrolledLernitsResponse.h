#pragma once

// The learner's enrolled Lernits, read with the rules of EnrolmentResponse. Thread: a plain value.

#include "EnrolledLernit.h"
#include "EnrolmentResponse.h"

namespace catalogue {

struct EnrolledLernitsResponse
{
    QList<EnrolledLernit> lernits; // in reply order

    static core::json::Read<EnrolledLernitsResponse> fromJson(const QJsonValue &reply)
    {
        CORE_TRY_ASSIGN(EnrolmentResponse<EnrolledLernit> response, EnrolmentResponse<EnrolledLernit>::fromJson(reply));
        return EnrolledLernitsResponse {std::move(response).rows};
    }

    bool operator==(const EnrolledLernitsResponse &) const = default;
};

} // namespace catalogue
