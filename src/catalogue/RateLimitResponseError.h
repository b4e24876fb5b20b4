#pragma once

// RateLimitResponseError: a 429 reply inside the catalogue client, carrying how long the platform
// asked us to wait. Public operations turn it into LernitAPIError::rateLimited() before it leaves
// the client; only LernitAPIClient::getJSON hands it out as it is.
// Thread: a plain value.

#include <optional>

namespace catalogue {

struct RateLimitResponseError
{
    std::optional<double> retryAfter; // seconds, finite and not negative; none when not given or unreadable

    bool operator==(const RateLimitResponseError &) const = default;
};

} // namespace catalogue
