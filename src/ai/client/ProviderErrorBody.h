#pragma once

// ProviderErrorBody: what a provider's error body says, read leniently: a message, a type and a
// code, each optional. A body that is not a JSON object still yields its first 2,000 bytes as the
// message, so plain-text error bodies are classified too.
// Thread: value type, any thread.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace ai {

struct ProviderErrorBody
{
    std::optional<QString> message;
    std::optional<QString> type;
    std::optional<QString> code;

    static ProviderErrorBody parse(QByteArrayView body);
    // Message, type and code, those present, joined with one space and lowercased.
    QString errorText() const;

    bool operator==(const ProviderErrorBody &) const = default;
};

} // namespace ai
