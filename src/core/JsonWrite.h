#pragma once

// JSON writing for the app's own files and caches. Keys come out sorted (QJsonObject keeps them
// sorted). Qt would write NaN and infinities as null, producing a file that later reads back with
// a different meaning, so a non-finite number anywhere refuses the whole document instead.

#include "Result.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace core::json {

struct EncodeError
{
    QString description;
    bool operator==(const EncodeError &) const = default;
};

enum class Layout { Compact, Indented };

Result<QByteArray, EncodeError> serialize(const QJsonObject &object, Layout layout = Layout::Compact);
Result<QByteArray, EncodeError> serialize(const QJsonArray &array, Layout layout = Layout::Compact);

// Whether every number inside is finite.
bool isFinite(const QJsonValue &value);

// Seconds since 1970-01-01T00:00:00Z as a JSON number (the app's learning and AI files).
QJsonValue secondsSince1970(const QDateTime &time);
std::optional<QDateTime> dateFromSecondsSince1970(const QJsonValue &value);

} // namespace core::json
