#pragma once

// SourcePack: exactly what went to the model with one question — the sources in the order they
// were given, how the pages were chosen, the estimated token count, the deck's page count when
// known, whether page images went along, and the notices that arose while it was built. A
// conversation keeps its packs by `id`; messages point to them.
//
// Lookups: chunk(marker) gives the first chunk under that marker (markers compare as canonically
// equivalent text, letter case included); pageNumbers() the pages of page and selection chunks.
// Equality: field by field, texts canonically equivalent, the date to the exact instant.
// JSON: one member per field, dates as seconds since 1970, the UUID upper-case. Writing fails when
// a chunk's time bound is not finite, the id is nil or the creation date cannot be written, rather
// than writing something that would not read back as the same value.
// Thread: any. Plain value.

#include "ai/grounding/SelectionMode.h"
#include "ai/grounding/SourceChunk.h"
#include "core/DecodeError.h"
#include "core/JsonWrite.h"
#include "core/Result.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace ai::grounding {

struct SourcePack
{
    QUuid id;
    QDateTime createdAt;
    QString scopeDescription;
    QList<SourceChunk> chunks;
    SelectionMode selection;
    qint64 estimatedTokens = 0;
    std::optional<qint64> deckPageCount;
    bool includesImages = false;
    QList<QString> notices;

    // The first chunk whose marker equals `marker`; none when no chunk has it.
    std::optional<SourceChunk> chunk(const QString &marker) const;
    // The page of every page or selection chunk in chunk order, repeats kept.
    QList<qint64> pageNumbers() const;

    core::Result<QJsonObject, core::json::EncodeError> toJson() const;
    static core::Result<SourcePack, core::DecodeError> fromJson(const QJsonObject &object);

    friend bool operator==(const SourcePack &a, const SourcePack &b);
};

} // namespace ai::grounding
