#pragma once

// Shared helpers of the learning tests: a clock the test moves by hand, predictable
// identifiers, and small file helpers.

#include "catalogue/LernitComponent.h"
#include "learning/LearningClock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <memory>

namespace learning::test {

class ManualClock
{
public:
    explicit ManualClock(QDateTime start = QDateTime::fromMSecsSinceEpoch(1700000000000, QTimeZone::utc()));
    LearningClock clock() const;
    QDateTime now() const { return *m_now; }
    void set(const QDateTime &time) { *m_now = time; }
    void advanceMs(qint64 ms) { *m_now = m_now->addMSecs(ms); }
    void advance(double seconds) { advanceMs(qint64(seconds * 1000)); }

private:
    std::shared_ptr<QDateTime> m_now;
};

// 00000000-0000-4000-8000-000000000001, ...02, and so on.
IdentifierMaker sequentialIdentifiers();
QUuid identifier(int n);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// File names in a folder, sorted.
QStringList filesIn(const QString &folder);

// A component of the given type text and version, everything else as the platform leaves it.
catalogue::LernitComponent component(
    const QString &type, std::optional<QString> version = std::nullopt, qint64 id = 3051);

// The date the JSON helpers give for a number of seconds since 1970.
QDateTime at(double secondsSince1970);

} // namespace learning::test
