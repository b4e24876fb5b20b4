#pragma once

// AIProviderCatalogue: the providers offered for new connections, read once from the bundled
// resource ":/ai/AIProviderPresets.json". Any failure to find, read or decode the file (one bad
// preset included) gives the empty catalogue, silently.
// Thread: loadBundled() is computed once (thread-safe static) and then read from any thread.

#include "AIProviderPreset.h"
#include "core/DecodeError.h"
#include "core/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace ai {

struct AIProviderCatalogue
{
    qint64 catalogueVersion = 0;
    QString verifiedOn;
    QList<AIProviderPreset> presets;

    static const AIProviderCatalogue &loadBundled();
    // The catalogue in `bytes`, or the empty one when anything is wrong.
    static AIProviderCatalogue fromBytes(const QByteArray &bytes);
    static core::Result<AIProviderCatalogue, core::DecodeError> decode(const QByteArray &bytes);

    // The first preset with exactly this id.
    std::optional<AIProviderPreset> preset(const QString &id) const;

    bool operator==(const AIProviderCatalogue &) const = default;
};

} // namespace ai
