#pragma once

// LernitAPIFailure: whatever can make a catalogue client operation fail: the one cancellation
// error, the client's own LernitAPIError, a 429 still carrying its Retry-After (getJSON only), or
// a transport error of the HTTP session (a time-out included, which is never a cancellation).
// Thread: a plain value.

#include "LernitAPIError.h"
#include "RateLimitResponseError.h"
#include "core/HttpTypes.h"

#include <QString>

#include <variant>

namespace catalogue {

class LernitAPIFailure
{
public:
    struct Cancelled
    {
        bool operator==(const Cancelled &) const = default;
    };

    static LernitAPIFailure cancelled() { return LernitAPIFailure(Cancelled {}); }
    LernitAPIFailure(LernitAPIError error) : m_failure(error) { }
    LernitAPIFailure(RateLimitResponseError error) : m_failure(error) { }
    // Transport errors of the session. One of kind Cancelled becomes the cancellation error.
    LernitAPIFailure(const core::HttpError &error);

    bool isCancellation() const { return std::holds_alternative<Cancelled>(m_failure); }
    const LernitAPIError *apiError() const { return std::get_if<LernitAPIError>(&m_failure); }
    const RateLimitResponseError *rateLimitResponse() const { return std::get_if<RateLimitResponseError>(&m_failure); }
    const core::HttpError *transportError() const { return std::get_if<core::HttpError>(&m_failure); }

    // The text shown to the learner: the client's own texts for its errors; for a transport error
    // what happened in the learner's words, with the session's reason on a second line.
    QString message() const;

    bool operator==(const LernitAPIFailure &) const = default;

private:
    explicit LernitAPIFailure(Cancelled) : m_failure(Cancelled {}) { }

    std::variant<Cancelled, LernitAPIError, RateLimitResponseError, core::HttpError> m_failure;
};

} // namespace catalogue
