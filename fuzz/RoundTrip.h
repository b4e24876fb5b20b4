#pragma once

// The check every reader's fuzz target makes: whatever was read survives its own writer. The
// value is written, serialized to bytes, read back with `readBytes` and must compare equal, since
// every launch reads what the previous one wrote. A failure prints what was written and aborts,
// so libFuzzer keeps the input.

#include "core/JsonRead.h"
#include "core/JsonWrite.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void violated(const char *what, const QJsonObject &written)
{
    std::fprintf(stderr, "round trip failed: %s\nwritten: %s\n", what,
        QJsonDocument(written).toJson(QJsonDocument::Compact).constData());
    std::abort();
}

// `readBytes(const QByteArray &) -> core::json::Read<T>`.
template <class T, class ReadBytes>
void checkRoundTrip(const T &value, const char *what, ReadBytes readBytes)
{
    const QJsonObject written = value.toJson();
    core::Result<QByteArray, core::json::EncodeError> bytes = core::json::serialize(written);
    if (!bytes)
        violated(what, written); // a value that was read holds only finite numbers
    core::json::Read<T> again = readBytes(*bytes);
    if (!again || !(*again == value))
        violated(what, written);
}

// The reader for records whose fromJson takes a JSON value.
template <class Record>
core::json::Read<Record> recordFromBytes(const QByteArray &bytes)
{
    core::json::Read<QJsonValue> parsed = core::json::parse(bytes);
    if (!parsed)
        return parsed.failure();
    return Record::fromJson(*parsed);
}

} // namespace fuzz
