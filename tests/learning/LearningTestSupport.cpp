/*
 * Gives tests repeatable time and ids and quick file access; the clock and the id maker both
 * return closures over shared state, so moving a ManualClock also changes what a closure handed
 * out earlier gives.
 */
#include "LearningTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <cmath>

namespace learning::test {

ManualClock::ManualClock(QDateTime start) : m_now(std::make_shared<QDateTime>(std::move(start))) { }

LearningClock ManualClock::clock() const
{
    return [now = m_now] { return *now; };
}

QUuid identifier(int n)
{
    // The number is padded to 12 decimal digits, so 10 ends in 000000000010 and not in a hex a.
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

IdentifierMaker sequentialIdentifiers()
{
    auto counter = std::make_shared<int>(0);
    return [counter] { return identifier(++*counter); };
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

catalogue::LernitComponent component(const QString &type, std::optional<QString> version, qint64 id)
{
    catalogue::LernitComponent c;
    c.id = id;
    c.type = type;
    c.version = std::move(version);
    return c;
}

QDateTime at(double secondsSince1970)
{
    // Rounding to the nearest millisecond keeps a fraction that binary cannot hold exactly from
    // being cut to the one below.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(secondsSince1970 * 1000)), QTimeZone::utc());
}

} // namespace learning::test
