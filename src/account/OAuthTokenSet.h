#pragma once

// OAuthTokenSet: the tokens of one platform session, as the token endpoint issues them and the
// secure store keeps them. A plain value; thread-safe to copy.
//
// Secrets: the tokens are only ever written by toJson()/encode() for the secure store. Nothing
// here prints them; never pass a token set to qDebug or into an error text.

#include "core/DecodeError.h"
#include "core/JsonWrite.h"
#include "core/Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace account {

struct OAuthTokenSet
{
    QString accessToken;
    std::optional<QString> refreshToken;
    std::optional<QString> idToken;
    QString tokenType;
    QDateTime expiresAt;
    std::optional<QDateTime> refreshExpiresAt;

    // The secure-store form: the six field names as keys, absent values left out, the two points
    // in time as seconds (fractions allowed) since 2001-01-01 00:00:00 UTC.
    QJsonObject toJson() const;
    core::Result<QByteArray, core::json::EncodeError> encode() const;

    // Requires "accessToken", "tokenType" and "expiresAt"; other keys are ignored.
    static core::Result<OAuthTokenSet, core::DecodeError> fromJson(const QJsonObject &object);
    static core::Result<OAuthTokenSet, core::DecodeError> decode(const QByteArray &bytes);

    bool operator==(const OAuthTokenSet &other) const;
};

// Seconds since 2001-01-01 00:00:00 UTC, the date form of the secure-store item.
double secondsSince2001(const QDateTime &time);
// The point in time for such a number; nullopt when it is not finite or lies beyond any sensible
// date (more than 10^11 seconds from the reference).
std::optional<QDateTime> dateFromSecondsSince2001(double seconds);

} // namespace account
