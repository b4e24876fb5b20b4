#pragma once

// AuthenticatedAPIClient: the signed-in learner's calls to the platform API. This file holds the
// reader of the platform's JSON error bodies, which sign-in errors share with the API calls.
//
// Thread: parseErrorBody is a pure function.

#include <QByteArray>
#include <QString>

#include <optional>

namespace account {

class AuthenticatedAPIClient
{
public:
    struct ErrorBody
    {
        std::optional<QString> message;
        std::optional<QString> code;
        bool operator==(const ErrorBody &) const = default;
    };

    // The message and code of a refusal's body; both absent when the body is not a JSON object.
    // Never fails.
    static ErrorBody parseErrorBody(const QByteArray &body);
};

} // namespace account
