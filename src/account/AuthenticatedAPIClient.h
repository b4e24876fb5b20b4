#pragma once

// AuthenticatedAPIClient: the signed-in learner's calls to the platform API, under `baseURL` (the
// platform web host followed by "/api/v1") through `session`. This file holds its construction and
// the reader of the platform's JSON error bodies, which sign-in errors share with the API calls.
//
// Thread: GUI thread (the HTTP client's). A copyable value; `session` is not owned and must
// outlive the client. parseErrorBody is a pure function.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace core {
class HttpClient;
}

namespace account {

class AuthenticatedAPIClient
{
public:
    AuthenticatedAPIClient(QUrl baseURL, core::HttpClient *session);

    const QUrl &baseURL() const { return m_baseURL; }
    core::HttpClient *session() const { return m_session; }

    struct ErrorBody
    {
        std::optional<QString> message;
        std::optional<QString> code;
        bool operator==(const ErrorBody &) const = default;
    };

    // The message and code of a refusal's body; both absent when the body is not a JSON object.
    // Never fails.
    static ErrorBody parseErrorBody(const QByteArray &body);

private:
    QUrl m_baseURL;
    core::HttpClient *m_session;
};

} // namespace account
