#pragma once

// Test helper: a JSON value from its text (the test fails loudly on a typo in the fixture).

#include "core/JsonRead.h"

#include <QByteArray>
#include <QJsonValue>

#include <gtest/gtest.h>

inline QJsonValue jsonValue(const char *text)
{
    core::json::Read<QJsonValue> value = core::json::parse(QByteArray(text));
    EXPECT_TRUE(value.ok()) << "fixture is not JSON: " << text;
    return value.ok() ? *value : QJsonValue();
}
