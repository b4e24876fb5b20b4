#pragma once

// Source packs for the citation tests: one chunk per marker, with the locator the marker names
// ("p3" a page, "note" the note, "t1:05" a time range, anything else a code snippet) and the
// given text.

#include "ai/grounding/SourcePack.h"

#include <QList>
#include <QString>

#include <utility>

namespace citationtest {

inline ai::grounding::SourceLocator locatorFor(const QString &marker)
{
    using ai::grounding::SourceLocator;
    if (marker == u"note")
        return SourceLocator::note();
    if (marker.startsWith(u't'))
        return SourceLocator::timeRange(65, 75);
    if (marker.startsWith(u'p')) {
        bool ok = false;
        const qint64 page = marker.mid(1).toLongLong(&ok);
        if (ok)
            return SourceLocator::page(page);
    }
    return SourceLocator::code(marker);
}

inline ai::grounding::SourceChunk chunk(
    const QString &marker, const QString &text, ai::grounding::SourceLocator locator)
{
    ai::grounding::SourceRef ref;
    ref.lernitID = 42;
    ref.componentID = 7;
    ref.contentFingerprint = QStringLiteral("fingerprint");
    ref.locator = std::move(locator);
    return ai::grounding::SourceChunk::make(marker, ref, QStringLiteral("Page ") + marker, text,
        ai::grounding::ExtractionMethod::TextLayer, ai::grounding::ExtractionQuality::Good);
}

// Markers with the text "text of <marker>".
inline ai::grounding::SourcePack pack(const QList<QString> &markers)
{
    ai::grounding::SourcePack result;
    for (const QString &marker : markers)
        result.chunks.append(chunk(marker, QStringLiteral("text of ") + marker, locatorFor(marker)));
    return result;
}

// Markers with their texts.
inline ai::grounding::SourcePack pack(const QList<std::pair<QString, QString>> &chunks)
{
    ai::grounding::SourcePack result;
    for (const auto &[marker, text] : chunks)
        result.chunks.append(chunk(marker, text, locatorFor(marker)));
    return result;
}

} // namespace citationtest
