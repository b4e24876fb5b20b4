#pragma once

// parseBounded: core::json::parse for documents from outside (server replies, cache files) with a
// cap on the number of values. A parsed document takes about 40 times its text for small values,
// so the value count, not the byte count, bounds the memory of a parse: the values (and member
// names) are counted before anything is built, and more than `maxValues` is an error.

#include "JsonRead.h"

namespace core::json {

// About 150 MB of parsed document at most.
inline constexpr qint64 defaultMaxValues = 4'000'000;

Read<QJsonValue> parseBounded(const QByteArray &bytes, qint64 maxValues = defaultMaxValues);

} // namespace core::json
