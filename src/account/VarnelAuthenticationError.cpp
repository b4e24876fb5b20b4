/*
 * Builds each kind of error through its own factory and turns a stored error into the sentence the
 * user sees. The factories keep server text and codes exactly as given, and masking is applied
 * only in message(), so text for the screen has to come from there and not from serverMessage().
 */
#include "VarnelAuthenticationError.h"

#include "AccessDenialReason.h"
#include "SecretMask.h"

namespace account {

VarnelAuthenticationError VarnelAuthenticationError::tokenExchangeFailed(
    std::optional<QString> message, std::optional<QString> code)
{
    VarnelAuthenticationError e(Kind::tokenExchangeFailed);
    e.m_message = std::move(message);
    e.m_code = std::move(code);
    return e;
}

bool VarnelAuthenticationError::refusesGrant() const
{
    // The kind is checked too because accessDenied also carries a code. An absent code compares
    // unequal, and the match is exact: "invalid_grant" gives true, "invalid_request" or no code
    // gives false.
    return m_kind == Kind::tokenExchangeFailed && m_code == QLatin1String("invalid_grant");
}

VarnelAuthenticationError VarnelAuthenticationError::accessDenied(
    std::optional<QString> message, std::optional<QString> code)
{
    VarnelAuthenticationError e(Kind::accessDenied);
    e.m_message = std::move(message);
    e.m_code = std::move(code);
    return e;
}

VarnelAuthenticationError VarnelAuthenticationError::server(int status, std::optional<QString> message)
{
    VarnelAuthenticationError e(Kind::server);
    e.m_status = status;
    e.m_message = std::move(message);
    return e;
}

VarnelAuthenticationError VarnelAuthenticationError::invalidAuthorizationResponse()
{
    return VarnelAuthenticationError(Kind::invalidAuthorizationResponse);
}

VarnelAuthenticationError VarnelAuthenticationError::stateMismatch()
{
    return VarnelAuthenticationError(Kind::stateMismatch);
}

VarnelAuthenticationError VarnelAuthenticationError::sessionExpired()
{
    return VarnelAuthenticationError(Kind::sessionExpired);
}

VarnelAuthenticationError VarnelAuthenticationError::unauthenticated()
{
    return VarnelAuthenticationError(Kind::unauthenticated);
}

VarnelAuthenticationError VarnelAuthenticationError::invalidServerResponse()
{
    return VarnelAuthenticationError(Kind::invalidServerResponse);
}

QString VarnelAuthenticationError::message() const
{
    switch (m_kind) {
    case Kind::tokenExchangeFailed:
        if (m_message && !m_message->isEmpty())
            return maskSecrets(*m_message);
        return QStringLiteral("Varnel could not complete sign-in.");
    case Kind::accessDenied:
        // Masked after the text is composed, so whatever it takes from the message or the code is
        // covered.
        return maskSecrets(accessDenialText(m_message, m_code));
    case Kind::server:
        if (m_message) {
            // Trimming first makes a text of only spaces or line breaks count as none: status 503
            // with " " gives "Varnel returned HTTP 503."
            const QString trimmed = m_message->trimmed();
            if (!trimmed.isEmpty())
                return maskSecrets(trimmed);
        }
        return QStringLiteral("Varnel returned HTTP %1.").arg(m_status);
    case Kind::invalidAuthorizationResponse:
        return QStringLiteral("Varnel returned an invalid sign-in response.");
    case Kind::stateMismatch:
        return QStringLiteral("The sign-in response could not be verified. Please try again.");
    case Kind::sessionExpired:
        return QStringLiteral("Your Varnel session has expired. Please sign in again.");
    case Kind::unauthenticated:
        return QStringLiteral("Sign in to access your Varnel learning content.");
    case Kind::invalidServerResponse:
        // Leaves the switch for the last return, which also answers for a value outside the
        // enumerators. Without a default label, compilers can warn when a new kind is not handled
        // here.
        break;
    }
    return QStringLiteral("Varnel returned an invalid response.");
}

} // namespace account
