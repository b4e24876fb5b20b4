#pragma once

// Test helper: a JSON value from its text (the test fails loudly on a typo in the fixture).

#include "core/JsonRead.h"
#include "core/PlatformHost.h"

#include <QByteArray>
#include <QJsonValue>

#include <gtest/gtest.h>

inline QJsonValue jsonValue(const char *text)
{
    core::json::Read<QJsonValue> value = core::json::parse(QByteArray(text));
    EXPECT_TRUE(value.ok()) << "fixture is not JSON: " << text;
    return value.ok() ? *value : QJsonValue();
}

// A cache file's text as this process's platform host saves it; text that is no JSON object
// stays as it is.
inline QByteArray savedForThisHost(const QByteArray &text)
{
    if (!text.startsWith('{'))
        return text;
    const QByteArray rest = text.mid(1);
    return QByteArray("{\"platformHost\":\"") + core::platformWebHost().toUtf8()
        + (rest.startsWith('}') ? QByteArray("\"") : QByteArray("\",")) + rest;
}
