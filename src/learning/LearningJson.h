#pragma once

// JSON forms shared by the learning files: identifiers as upper-case 36-character UUID texts
// (read in either case), dates as seconds since 1970, and the small readers built on them.
// Pure functions.

#include "core/JsonRead.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>

#include <optional>

namespace learning::json {

QString uuidText(const QUuid &uuid);
// Only the plain 36-character form (no braces), hexadecimal digits in either case.
std::optional<QUuid> parseUuid(QStringView text);

core::json::Read<QUuid> requiredUuid(const QJsonObject &object, QStringView key);
core::json::Read<QDateTime> requiredDate(const QJsonObject &object, QStringView key);
core::json::Read<std::optional<QDateTime>> optionalDate(const QJsonObject &object, QStringView key);

// Writers that leave the key out when there is nothing to write.
void insertDate(QJsonObject &object, const QString &key, const std::optional<QDateTime> &date);
void insertInteger(QJsonObject &object, const QString &key, const std::optional<qint64> &value);
void insertNumber(QJsonObject &object, const QString &key, const std::optional<double> &value);
void insertString(QJsonObject &object, const QString &key, const std::optional<QString> &value);

} // namespace learning::json
