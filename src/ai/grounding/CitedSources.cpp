/*
 * Answers whether a word or number occurs in the text that a citation marker points at. The
 * constructor maps pages and normalised markers to chunk positions; cited() resolves a marker
 * through those maps, and the result calls back into its CitedSources for each lookup. Chunk terms
 * are extracted on first use and cached. Page citations also share an index from term to pages,
 * which cited() builds before it returns a page result.
 */
#include "ai/grounding/CitedSources.h"

#include "ai/grounding/CitationClaims.h"
#include "ai/grounding/CitationValidator.h"
#include "ai/grounding/RetrievalTokenizer.h"

#include <algorithm>

namespace ai::grounding {

namespace {

QSet<QString> citedWordsOf(const QString &text)
{
    QSet<QString> words;
    RetrievalTokenizer tokens(text);
    while (const std::optional<QStringView> token = tokens.next())
        words.insert(token->toString());
    return words;
}

QSet<QString> citedNumbersOf(const QString &text)
{
    const QStringList numbers = textNumbers(text);
    return QSet<QString>(numbers.cbegin(), numbers.cend());
}

} // namespace

std::optional<qint64> pageOfChunkMarker(const QString &marker)
{
    // At most 19 digits can follow the p, and 19 digits may still overflow, which toLongLong
    // reports through ok. "p7" gives 7; "p0" and "p07" give nothing.
    if (marker.size() < 2 || marker.size() > 20 || marker[0] != u'p' || marker[1] == u'0')
        return std::nullopt;
    // Digits are checked one by one because toLongLong would also accept a sign, as in "p+7".
    for (qsizetype i = 1; i < marker.size(); ++i) {
        if (marker[i] < u'0' || marker[i] > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 page = QStringView(marker).mid(1).toLongLong(&ok);
    return ok ? std::optional<qint64>(page) : std::nullopt;
}

CitedSources::CitedSources(const SourcePack &pack) : m_pack(pack)
{
    for (qsizetype i = 0; i < pack.chunks.size(); ++i) {
        const QString &marker = pack.chunks[i].marker;
        const QString key = marker.normalized(QString::NormalizationForm_C);
        if (!m_markerChunks.contains(key))
            m_markerChunks.insert(key, i);
        if (const std::optional<qint64> page = pageOfChunkMarker(marker))
            m_pageChunks.try_emplace(*page, i);
    }
}

std::optional<CitedSources::Cited> CitedSources::cited(const QString &marker)
{
    Cited cited;
    // The result points back here, so this object must outlive it and stay in place.
    cited.m_sources = this;
    if (const auto pages = CitationValidator::parsePageToken(marker)) {
        const auto begin = m_pageChunks.lower_bound(pages->first);
        const auto end = m_pageChunks.upper_bound(pages->second);
        const bool anyText = std::any_of(
            begin, end, [this](const auto &entry) { return !m_pack.chunks[entry.second].text.isEmpty(); });
        if (!anyText)
            return std::nullopt;
        indexPages();
        cited.m_first = pages->first;
        cited.m_last = pages->second;
        return cited;
    }
    const auto found = m_markerChunks.constFind(marker.normalized(QString::NormalizationForm_C));
    if (found == m_markerChunks.cend() || m_pack.chunks[*found].text.isEmpty())
        return std::nullopt;
    cited.m_chunk = *found;
    return cited;
}

void CitedSources::indexPages()
{
    if (m_pagesIndexed)
        return;
    m_pagesIndexed = true;
    // The map runs in ascending page order, so each page list comes out sorted, as the binary
    // search in pagesHold() requires.
    for (const auto &[page, chunk] : m_pageChunks) {
        const Terms &terms = chunkTerms(chunk);
        for (const QString &word : terms.words)
            m_wordPages[word].push_back(page);
        for (const QString &number : terms.numbers)
            m_numberPages[number].push_back(page);
    }
}

const CitedSources::Terms &CitedSources::chunkTerms(qsizetype chunk)
{
    auto found = m_chunkTerms.find(chunk);
    if (found == m_chunkTerms.end()) {
        const QString &text = m_pack.chunks[chunk].text;
        found = m_chunkTerms.insert(chunk, Terms {citedWordsOf(text), citedNumbersOf(text)});
    }
    // The reference points into the hash and a later insertion may move the entry, so callers
    // finish with it before asking for another chunk.
    return *found;
}

bool CitedSources::pagesHold(
    const QHash<QString, std::vector<qint64>> &index, const QString &term, qint64 first, qint64 last) const
{
    const auto found = index.constFind(term);
    if (found == index.cend())
        return false;
    // Finds the first listed page not below the range start: for pages 2 and 7, the range 3 to 6
    // finds 7 and fails, while 3 to 9 succeeds.
    const auto page = std::lower_bound(found->cbegin(), found->cend(), first);
    return page != found->cend() && *page <= last;
}

bool CitedSources::Cited::hasWord(const QString &word) const
{
    if (m_chunk >= 0)
        return m_sources->chunkTerms(m_chunk).words.contains(word);
    return m_sources->pagesHold(m_sources->m_wordPages, word, m_first, m_last);
}

bool CitedSources::Cited::hasNumber(const QString &number) const
{
    if (m_chunk >= 0)
        return m_sources->chunkTerms(m_chunk).numbers.contains(number);
    return m_sources->pagesHold(m_sources->m_numberPages, number, m_first, m_last);
}

} // namespace ai::grounding
