#pragma once

// AuthenticatedAPIClient: the signed-in learner's calls to the platform API, under `baseURL` (the
// platform web host followed by "/api/v1") through `session`: the profile ("me"), the enrolled ids
// ("mycourses"), the enrolled Lernits and Courses ("me/lernits", "me/courses") and one Lernit's
// components. Every call is a GET with the bearer token; statuses map to VarnelAuthenticationError
// (401 sessionExpired, 403 accessDenied with the platform's reason, any other server). The client
// neither obtains nor renews tokens: the session store passes a valid one in and retries once
// after a renewal when a call ends with sessionExpired.
//
// Redirects are followed here, one hop at a time (at most five): the token rides on a hop only when
// shouldSendBearerToken allows it for that hop's address, so a platform address that redirects to
// a pre-signed storage address is fetched there without the token, and nothing is sent over plain
// http.
//
// Thread: GUI thread (the HTTP client's). A copyable value; `session` is not owned and must
// outlive every call. Calls may run concurrently. Cancellation: the CancelToken aborts the request
// and the call ends with the HTTP client's cancellation error. Errors: AccountError holding a
// VarnelAuthenticationError or the HTTP client's transport error, unchanged.

#include "AccountError.h"
#include "VarnelUser.h"
#include "catalogue/EnrolledCoursesResponse.h"
#include "catalogue/EnrolledLernitsResponse.h"
#include "catalogue/LernitComponent.h"
#include "core/CancelToken.h"
#include "core/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSet>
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

    template <class T> using Reply = QCoro::Task<core::Result<T, AccountError>>;

    // The body of a 2xx reply to GET `path` (segments below the root, e.g. "me/lernits").
    Reply<QByteArray> get(QString path, QString accessToken, core::CancelToken cancel = {}) const;
    Reply<VarnelUser> currentUser(QString accessToken, core::CancelToken cancel = {}) const;
    Reply<QSet<qint64>> enrolledIDs(QString accessToken, core::CancelToken cancel = {}) const;
    Reply<catalogue::EnrolledLernitsResponse> enrolledLernits(QString accessToken, core::CancelToken cancel = {}) const;
    Reply<catalogue::EnrolledCoursesResponse> enrolledCourses(QString accessToken, core::CancelToken cancel = {}) const;
    Reply<QList<catalogue::LernitComponent>> components(
        qint64 lernitID, QString accessToken, core::CancelToken cancel = {}) const;

    // The reading of the replies, without the network. Pure functions.
    static core::Result<VarnelUser, AccountError> decodeUser(const QByteArray &body);
    static core::Result<QSet<qint64>, AccountError> decodeEnrolledIDs(const QByteArray &body);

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
