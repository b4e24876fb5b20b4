#pragma once

// VarnelAuthenticationError: the one error type of sign-in and of the learner API calls, each case
// with one user-facing sentence. A plain value.
//
// Secrets: messages carried here come from servers; message() masks token-shaped strings in
// them before they are shown.

#include <QString>

#include <optional>

namespace account {

class VarnelAuthenticationError
{
public:
    enum class Kind {
        tokenExchangeFailed,
        accessDenied,
        server,
        invalidAuthorizationResponse,
        stateMismatch,
        sessionExpired,
        unauthenticated,
        invalidServerResponse,
    };

    // `code` is the OAuth "error" code of the token endpoint's refusal, when it sent one.
    static VarnelAuthenticationError tokenExchangeFailed(
        std::optional<QString> message = std::nullopt, std::optional<QString> code = std::nullopt);
    static VarnelAuthenticationError accessDenied(
        std::optional<QString> message = std::nullopt, std::optional<QString> code = std::nullopt);
    static VarnelAuthenticationError server(int status, std::optional<QString> message = std::nullopt);
    static VarnelAuthenticationError invalidAuthorizationResponse();
    static VarnelAuthenticationError stateMismatch();
    static VarnelAuthenticationError sessionExpired();
    static VarnelAuthenticationError unauthenticated();
    static VarnelAuthenticationError invalidServerResponse();

    Kind kind() const { return m_kind; }
    const std::optional<QString> &serverMessage() const { return m_message; }
    const std::optional<QString> &code() const { return m_code; } // accessDenied, tokenExchangeFailed
    // The sign-in service refused the grant itself (a revoked or expired refresh token): the
    // session cannot go on, unlike after a failure of the network or of the service.
    bool refusesGrant() const;
    int status() const { return m_status; } // server only

    // The user-facing text.
    QString message() const;

    bool operator==(const VarnelAuthenticationError &) const = default;

private:
    explicit VarnelAuthenticationError(Kind kind) : m_kind(kind) { }

    Kind m_kind;
    std::optional<QString> m_message;
    std::optional<QString> m_code;
    int m_status = 0;
};

} // namespace account
