#pragma once

// statusKiB: a field of /proc/self/status in KiB ("VmRSS" now, "VmHWM" the peak), or -1 when it
// cannot be read. The benchmarks print memory beside their times with it.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace bench {

inline qint64 statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace bench
