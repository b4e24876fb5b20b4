#pragma once

// The stable identifier of a component the platform sent without one: derived from the Lernit's
// number and the file name, the same on every device and in every run (downloads and resume
// positions are keyed by it). Thread: pure functions.

#include <QByteArrayView>
#include <QStringView>

namespace catalogue {

// 64-bit FNV-1a.
quint64 fnv1a64(QByteArrayView bytes);

// FNV-1a of the UTF-8 of "<lernitID>/<fileName>", modulo 1000000007, plus 1000000000: always ten
// decimal digits.
qint64 derivedComponentIdentifier(qint64 lernitID, QStringView fileName);

} // namespace catalogue
