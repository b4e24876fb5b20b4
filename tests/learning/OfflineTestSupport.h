#pragma once

// Small helpers of the offline-store tests: files on disk, Lernits and waiting for a condition
// while the event loop runs (cover jobs and downloads resume from it).

#include "catalogue/Lernit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace offline_test {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the event loop until `condition` holds or `timeout` passes; gives the condition.
inline bool waitUntil(
    const std::function<bool()> &condition, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

inline catalogue::Lernit lernit(qint64 id, const QString &imageURL = {}, const QString &title = QStringLiteral("Title"))
{
    QJsonObject object {{QStringLiteral("id"), id}, {QStringLiteral("title"), title},
        {QStringLiteral("summary"), QString()}, {QStringLiteral("description"), QString()}};
    if (!imageURL.isEmpty())
        object.insert(QStringLiteral("image_url"), imageURL);
    auto read = catalogue::Lernit::fromJson(object);
    EXPECT_TRUE(read.ok());
    return read.ok() ? *read : catalogue::Lernit::fromJson(QJsonObject {{QStringLiteral("id"), id}}).value();
}

// The names in a folder (hidden ones included), sorted.
inline QStringList entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace offline_test
