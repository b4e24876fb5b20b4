#pragma once

// Turns fuzzer bytes into a text: mostly as UTF-8 (invalid sequences become U+FFFD, as when the
// platform sends bad bytes), and with an odd first byte as raw UTF-16, so that lone surrogates and
// U+0000 reach the code under test too.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>

inline QString fuzzText(const uint8_t *data, size_t size)
{
    if (size == 0)
        return QString();
    if ((data[0] & 1) == 0)
        return QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    QString text(qsizetype((size - 1) / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data + 1, size_t(text.size()) * 2);
    return text;
}
