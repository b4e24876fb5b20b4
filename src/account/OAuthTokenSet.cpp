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

constexpr double maximumSeconds = 1e11;

core::Result<QDateTime, core::DecodeError> readDate(const QJsonObject &object, const QString &key)
{
    core::Result<double, core::DecodeError> seconds = core::json::requiredNumber(object, key);
    if (!seconds)
        return seconds.failure();
    const std::optional<QDateTime> date = dateFromSecondsSince2001(*seconds);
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
    if (!std::isfinite(seconds) || std::fabs(seconds) > maximumSeconds)
        return std::nullopt;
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

    Read<QString> access = requiredString(object, u"accessToken");
    if (!access)
        return access.failure();
    set.accessToken = *access;

    Read<std::optional<QString>> refresh = optionalString(object, u"refreshToken");
    if (!refresh)
        return refresh.failure();
    set.refreshToken = *refresh;

    Read<std::optional<QString>> id = optionalString(object, u"idToken");
    if (!id)
        return id.failure();
    set.idToken = *id;

    Read<QString> type = requiredString(object, u"tokenType");
    if (!type)
        return type.failure();
    set.tokenType = *type;

    core::Result<QDateTime, core::DecodeError> expires = readDate(object, QStringLiteral("expiresAt"));
    if (!expires)
        return expires.failure();
    set.expiresAt = *expires;

    if (!isAbsentOrNull(object, u"refreshExpiresAt")) {
        core::Result<QDateTime, core::DecodeError> refreshExpires
            = readDate(object, QStringLiteral("refreshExpiresAt"));
        if (!refreshExpires)
            return refreshExpires.failure();
        set.refreshExpiresAt = *refreshExpires;
    }
    return set;
}

core::Result<OAuthTokenSet, core::DecodeError> OAuthTokenSet::decode(const QByteArray &bytes)
{
    core::json::Read<QJsonObject> object = core::json::parseObject(bytes);
    if (!object)
        return object.failure();
    return fromJson(*object);
}

bool OAuthTokenSet::operator==(const OAuthTokenSet &other) const
{
    return accessToken == other.accessToken && refreshToken == other.refreshToken && idToken == other.idToken
        && tokenType == other.tokenType && expiresAt == other.expiresAt && refreshExpiresAt == other.refreshExpiresAt;
}

} // namespace account
