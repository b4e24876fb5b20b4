/*
 * Derives a repeatable numeric identifier from a Lernit id and a file name.
 */
#include "ComponentIdentifier.h"

#include <QString>

namespace catalogue {

quint64 fnv1a64(QByteArrayView bytes)
{
    quint64 hash = 0xcbf29ce484222325ull;
    for (const char byte : bytes) {
        // The unsigned cast stops bytes above 127 from sign-extending into the upper bits.
        hash ^= quint64(static_cast<unsigned char>(byte));
        hash *= 0x100000001b3ull;
    }
    return hash;
}

qint64 derivedComponentIdentifier(qint64 lernitID, QStringView fileName)
{
    const QByteArray text = QByteArray::number(lernitID) + '/' + fileName.toUtf8();
    // Results lie between 1000000000 and 2000000006.
    return qint64(fnv1a64(text) % 1000000007ull) + 1000000000;
}

} // namespace catalogue
