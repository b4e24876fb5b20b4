#pragma once

// ByteCountText: a byte count as the storage screen and the download rows write it: decimal units
// (1 KB = 1000 bytes), whole kilobytes, one decimal for megabytes and two from gigabytes on, with
// trailing zeros left out; zero is "0 bytes", never a word.
//
// Thread: a plain function, any thread.

#include <QString>
#include <QtGlobal>

namespace learner {

QString byteCountText(qint64 bytes);

} // namespace learner
