#pragma once

// largeModelList(): a model list as an aggregating OpenAI-compatible endpoint sends it, with
// 20,000 entries in no particular order and a little under the 4,000,000-byte cap of a model-list
// body. Built rather than kept as a file; the same bytes every time.

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace aitest {

inline constexpr int largeModelCount = 20000;

inline QByteArray largeModelList()
{
    static const char *const vendors[] = {"openai", "anthropic", "google", "meta-llama", "mistralai", "qwen",
        "deepseek", "x-ai", "cohere", "z\u00fcrich-labs", "\u6df1\u5ea6\u6c42\u7d22", "\u00e9cole"};
    static const char *const kinds[] = {"instruct", "chat", "base", "vision", "coder", "thinking"};
    QByteArray body = "{\"object\":\"list\",\"data\":[";
    body.reserve(4'000'000);
    std::uint32_t state = 20250611u;
    for (int n = 0; n < largeModelCount; ++n) {
        state = state * 1664525u + 1013904223u;
        const char *vendor = vendors[(state >> 8) % std::size(vendors)];
        const char *kind = kinds[(state >> 16) % std::size(kinds)];
        const unsigned number = (state >> 4) % 100000u;
        const unsigned context = 4096u << ((state >> 20) % 8);
        if (n > 0)
            body += ',';
        body += QStringLiteral("{\"id\":\"%1/model-%2-%3\",\"name\":\"%1: Model %2 %3\",\"context_length\":%4,"
                               "\"pricing\":{\"prompt\":\"0.00000%5\",\"completion\":\"0.0000%6\"},"
                               "\"supported_parameters\":[\"response_format\"]}")
                    .arg(QString::fromUtf8(vendor))
                    .arg(number, 5, 10, QLatin1Char('0'))
                    .arg(QString::fromUtf8(kind))
                    .arg(context)
                    .arg(state % 97 + 1)
                    .arg(state % 89 + 10)
                    .toUtf8();
    }
    body += "]}";
    return body;
}

} // namespace aitest
