#pragma once

// PKCE values of one sign-in attempt (RFC 7636, method S256) and the secure random bytes they are
// drawn from. Plain values; thread-safe.
//
// Secrets: the verifier is a secret until the code has been exchanged; never print it.

#include "VarnelAuthenticationError.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

namespace account {

// `count` bytes from the operating system's secure random source (QRandomGenerator::system()).
// Fails with invalidAuthorizationResponse when the count is negative.
core::Result<QByteArray, VarnelAuthenticationError> randomBytes(qsizetype count);

// Standard base64 with "+" -> "-", "/" -> "_" and no "=".
QString base64UrlUnpadded(const QByteArray &bytes);

struct PKCEParameters
{
    QString verifier; // verifier bytes, unpadded base64url
    QString challenge; // unpadded base64url of SHA-256 of the verifier text's UTF-8 bytes
    QString state; // state bytes, unpadded base64url

    // Fails with invalidAuthorizationResponse for fewer than 32 verifier or 16 state bytes.
    static core::Result<PKCEParameters, VarnelAuthenticationError> create(
        const QByteArray &verifierBytes, const QByteArray &stateBytes);

    // The challenge of a verifier text.
    static QString challengeFor(const QString &verifier);

    bool operator==(const PKCEParameters &) const = default;
};

} // namespace account
