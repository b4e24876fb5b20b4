#pragma once

// CitedSources: the words and numbers of what each marker of a pack cites, read once per pack for
// all citations of one answer. A page marker from a to b cites the pages a to b that have a chunk
// "p<page>" (the first such chunk of each page); any other marker cites the first chunk under it.
// Pages are found by walking the pack, never the range, so "p1-999999999999" costs what the pack
// holds. Words are those of the retrieval tokenizer; numbers those of textNumbers().
//
// Thread: any; one object per check. Holds a reference to the pack: the pack must outlive it.

#include "ai/grounding/SourcePack.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace ai::grounding {

class CitedSources
{
public:
    explicit CitedSources(const SourcePack &pack);

    // What one marker cites; nothing when it cites no text at all.
    class Cited
    {
    public:
        bool hasWord(const QString &word) const;
        bool hasNumber(const QString &number) const;

    private:
        friend class CitedSources;
        CitedSources *m_sources = nullptr;
        qint64 m_first = 0; // a page range, or
        qint64 m_last = 0;
        qsizetype m_chunk = -1; // one chunk
    };

    std::optional<Cited> cited(const QString &marker);

private:
    struct Terms
    {
        QSet<QString> words;
        QSet<QString> numbers;
    };

    void indexPages();
    const Terms &chunkTerms(qsizetype chunk);
    bool pagesHold(
        const QHash<QString, std::vector<qint64>> &index, const QString &term, qint64 first, qint64 last) const;

    const SourcePack &m_pack;
    // Page -> the first chunk "p<page>".
    std::map<qint64, qsizetype> m_pageChunks;
    // Marker -> its first chunk.
    QHash<QString, qsizetype> m_markerChunks;
    // Term -> the pages whose cited text holds it, ascending; built on the first page citation.
    bool m_pagesIndexed = false;
    QHash<QString, std::vector<qint64>> m_wordPages;
    QHash<QString, std::vector<qint64>> m_numberPages;
    QHash<qsizetype, Terms> m_chunkTerms;
};

// The page of a chunk marker written "p" and a page number without leading zeros; else nothing.
std::optional<qint64> pageOfChunkMarker(const QString &marker);

} // namespace ai::grounding
