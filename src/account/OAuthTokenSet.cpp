/*
 * Converts a token set to the JSON kept in the secure store and back. Writing and reading rely on
 * the same keys and the same date form, so toJson and fromJson must change together. The first
 * value that fails to read ends the decoding with its error instead of a partly filled set.
 */
#include "OAuthTokenSet.h"

#include "core/JsonRead.h"

#include <QTimeZone>

#include <cmath>

namespace account {

namespace {

const QDateTime &referenceDate()
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return reference;
}

// Times 1000 this is 1e14 milliseconds, far inside the range of qint64, so neither the rounding
// nor the later addition can overflow.
constexpr double maximumSeconds = 1e11;

core::Result<QDateTime, core::DecodeError> readDate(const QJsonObject &object, const QString &key)
{
    CORE_TRY_ASSIGN(double seconds, core::json::requiredNumber(object, key));
    const std::optional<QDateTime> date = dateFromSecondsSince2001(seconds);
    if (!date)
        return core::fail(core::DecodeError::dataCorrupted(key, QStringLiteral("The date is out of range.")));
    return *date;
}

} // namespace

double secondsSince2001(const QDateTime &time)
{
    return double(time.toMSecsSinceEpoch() - referenceDate().toMSecsSinceEpoch()) / 1000.0;
}

std::optional<QDateTime> dateFromSecondsSince2001(double seconds)
{
    // The finite test is needed beside the range test: comparisons with NaN are false, so NaN
    // would pass the second one.
    if (!std::isfinite(seconds) || std::fabs(seconds) > maximumSeconds)
        return std::nullopt;
    // Rounding undoes small floating-point errors: a product of 1000.9999999 gives 1001
    // milliseconds, where truncation would lose one.
    const qint64 msecs = qint64(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(referenceDate().toMSecsSinceEpoch() + msecs, QTimeZone::utc());
}

QJsonObject OAuthTokenSet::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("accessToken"), accessToken);
    if (refreshToken)
        object.insert(QStringLiteral("refreshToken"), *refreshToken);
    if (idToken)
        object.insert(QStringLiteral("idToken"), *idToken);
    object.insert(QStringLiteral("tokenType"), tokenType);
    object.insert(QStringLiteral("expiresAt"), secondsSince2001(expiresAt));
    if (refreshExpiresAt)
        object.insert(QStringLiteral("refreshExpiresAt"), secondsSince2001(*refreshExpiresAt));
    return object;
}

core::Result<QByteArray, core::json::EncodeError> OAuthTokenSet::encode() const
{
    return core::json::serialize(toJson());
}

core::Result<OAuthTokenSet, core::DecodeError> OAuthTokenSet::fromJson(const QJsonObject &object)
{
    using namespace core::json;
    OAuthTokenSet set;

    set.accessToken = CORE_TRY_VALUE(requiredString(object, u"accessToken"));

    set.refreshToken = CORE_TRY_VALUE(optionalString(object, u"refreshToken"));

    set.idToken = CORE_TRY_VALUE(optionalString(object, u"idToken"));

    set.tokenType = CORE_TRY_VALUE(requiredString(object, u"tokenType"));

    set.expiresAt = CORE_TRY_VALUE(readDate(object, QStringLiteral("expiresAt")));

    // readDate demands a number, so an absent or null key is sorted out first and leaves the field
    // empty; a present but bad value still fails the whole read.
    if (!isAbsentOrNull(object, u"refreshExpiresAt")) {
        set.refreshExpiresAt = CORE_TRY_VALUE(readDate(object, QStringLiteral("refreshExpiresAt")));
    }
    return set;
}

core::Result<OAuthTokenSet, core::DecodeError> OAuthTokenSet::decode(const QByteArray &bytes)
{
    CORE_TRY_ASSIGN(QJsonObject object, core::json::parseObject(bytes));
    return fromJson(object);
}

bool OAuthTokenSet::operator==(const OAuthTokenSet &other) const
{
    // QDateTime compares points in time, so an expiry in local time equals the same moment in UTC.
    return accessToken == other.accessToken && refreshToken == other.refreshToken && idToken == other.idToken
        && tokenType == other.tokenType && expiresAt == other.expiresAt && refreshExpiresAt == other.refreshExpiresAt;
}

} // namespace account
