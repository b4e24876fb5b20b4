/*
 * Builds an in-memory BM25 index of page texts and scores the pages against a query. init feeds
 * each page through RetrievalTokenizer into count, which gives every distinct term an id by way of
 * addTerm and records a posting for the page. rank tokenizes the query the same way, so its terms
 * match the indexed ones, and sums the scores over the posting lists. init has to run before rank
 * can find anything, and calling it again starts from nothing.
 */
#include "ai/grounding/LocalRetriever.h"

#include "ai/grounding/RetrievalTokenizer.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace ai::grounding {

namespace {

bool isRetrievalLineEnd(char16_t c)
{
    // The range from \n to \r also takes in vertical tab and form feed; the others are next line,
    // line separator and paragraph separator.
    return (c >= u'\n' && c <= u'\r') || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

// The first line holding at least one character (blanks count); empty when there is none.
QStringView retrievalTitleLine(QStringView text)
{
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && !isRetrievalLineEnd(text.utf16()[end]))
            ++end;
        if (end > start)
            return text.sliced(start, end - start);
        // The line was empty, so end equals start and is still inside the text. A \r\n pair is
        // skipped as one break: in "\r\n\r\nHeart" start moves 0, 2, 4 and "Heart" is returned.
        start = end + (text.utf16()[end] == u'\r' && end + 1 < size && text.utf16()[end + 1] == u'\n' ? 2 : 1);
    }
    return {};
}

// Qt's string hash with the process's random seed: page texts come from outside, and a fixed
// hash would let a crafted deck pile all its words into one probe chain.
size_t retrievalTermHash(QStringView term)
{
    return qHash(term, QHashSeed::globalSeed());
}

} // namespace

QStringList LocalRetriever::tokenize(QStringView text)
{
    QStringList tokens;
    RetrievalTokenizer tokenizer(text);
    while (const auto token = tokenizer.next())
        tokens.append(token->toString());
    return tokens;
}

QString LocalRetriever::stem(const QString &word)
{
    return RetrievalTokenizer::stem(word).toString();
}

int LocalRetriever::termId(QStringView term) const
{
    // Before the first term there is no table, and termSlot would compute its mask from size 0.
    if (m_termSlots.empty())
        return -1;
    return m_termSlots[termSlot(term, retrievalTermHash(term))];
}

// The slot holding the term, or the free slot where it would go; the table is never full.
size_t LocalRetriever::termSlot(QStringView term, size_t hash) const
{
    // The mask works because the size is a power of two: 1024 at first, then doubled. The probe
    // ends because addTerm keeps at least half the slots free.
    const size_t mask = m_termSlots.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const int id = m_termSlots[slot];
        if (id < 0 || (m_termHashes[size_t(id)] == hash && QStringView(m_terms[size_t(id)]) == term))
            return slot;
    }
}

int LocalRetriever::addTerm(QStringView term)
{
    if (m_termSlots.empty())
        m_termSlots.assign(1024, -1);
    const size_t hash = retrievalTermHash(term);
    const size_t slot = termSlot(term, hash);
    if (m_termSlots[slot] >= 0)
        return m_termSlots[slot];
    // The id is the index into m_terms, m_termHashes and m_postings alike, so the three must grow
    // together.
    const int id = int(m_terms.size());
    m_terms.push_back(term.toString());
    m_termHashes.push_back(hash);
    m_termSlots[slot] = id;
    m_postings.emplace_back();
    // With 1024 slots the 513th term triggers the growth to 2048. Slots move then, but ids do not,
    // so the id returned stays valid.
    if (m_terms.size() * 2 > m_termSlots.size())
        growTermSlots();
    return id;
}

void LocalRetriever::growTermSlots()
{
    m_termSlots.assign(m_termSlots.size() * 2, -1);
    const size_t mask = m_termSlots.size() - 1;
    // The terms are known to be distinct, so each takes the first free slot by its stored hash,
    // with no string compared.
    for (size_t id = 0; id < m_terms.size(); ++id) {
        size_t slot = m_termHashes[id] & mask;
        while (m_termSlots[slot] >= 0)
            slot = (slot + 1) & mask;
        m_termSlots[slot] = int(id);
    }
}

void LocalRetriever::count(QStringView term, int document)
{
    // Only the last posting is looked at, so documents must be counted in ascending order;
    // termCount's binary search relies on the same order.
    std::vector<Posting> &postings = m_postings[size_t(addTerm(term))];
    if (postings.empty() || postings.back().document != document)
        postings.push_back({document, 1});
    else
        ++postings.back().count;
}

void LocalRetriever::init(const QList<PageExtract> &extracts)
{
    m_termSlots.clear();
    m_termHashes.clear();
    m_terms.clear();
    m_postings.clear();
    m_pages.clear();
    m_lengths.clear();
    m_pages.reserve(size_t(extracts.size()));
    m_lengths.reserve(size_t(extracts.size()));

    double totalLength = 0.0;
    for (const PageExtract &extract : extracts) {
        const int document = int(m_pages.size());
        qsizetype tokens = 0;
        RetrievalTokenizer text(extract.text);
        while (const auto token = text.next()) {
            count(*token, document);
            ++tokens;
        }
        // The title line is counted a second time to weigh more, but does not add to the length:
        // "heart" once in the title and once below counts 3, while the length grows by 2.
        RetrievalTokenizer title(retrievalTitleLine(extract.text));
        while (const auto token = title.next())
            count(*token, document);
        // A page without words gets length 1, which keeps the average above zero for the division
        // in rank.
        const int length = int(std::clamp<qsizetype>(tokens, 1, std::numeric_limits<int>::max()));
        m_pages.push_back(extract.pageIndex);
        m_lengths.push_back(length);
        totalLength += double(length);
    }
    m_averageLength = m_pages.empty() ? 1.0 : totalLength / double(m_pages.size());
}

// The term must already have the form tokenize gives; it is neither lower-cased nor stemmed here.
int LocalRetriever::termCount(qsizetype document, QStringView term) const
{
    const int id = termId(term);
    if (id < 0)
        return 0;
    const std::vector<Posting> &postings = m_postings[size_t(id)];
    const auto found = std::lower_bound(postings.begin(), postings.end(), document,
        [](const Posting &posting, qsizetype wanted) { return posting.document < wanted; });
    return found != postings.end() && found->document == document ? found->count : 0;
}

int LocalRetriever::documentFrequency(QStringView term) const
{
    const int id = termId(term);
    return id < 0 ? 0 : int(m_postings[size_t(id)].size());
}

QList<LocalRetriever::Scored> LocalRetriever::rank(QStringView query, std::optional<int> currentPage) const
{
    // Distinct query terms in the order they first arise, so that the sums are reproducible.
    // Terms no page holds add nothing and are left out at once.
    std::vector<int> queryTerms;
    QSet<int> seen;
    RetrievalTokenizer tokenizer(query);
    while (const auto token = tokenizer.next()) {
        const int id = termId(*token);
        if (id >= 0 && !seen.contains(id)) {
            seen.insert(id);
            queryTerms.push_back(id);
        }
    }

    const double documents = double(m_pages.size());
    std::vector<double> scores(m_pages.size(), 0.0);
    for (const int id : queryTerms) {
        const std::vector<Posting> &postings = m_postings[size_t(id)];
        const double df = double(postings.size());
        // Rare terms weigh more: of 10 pages, a term on 1 gives ln(7.33), about 1.99, and a term
        // on all 10 about 0.05. The added 1 keeps the weight positive even then.
        const double idf = std::log((documents - df + 0.5) / (df + 0.5) + 1.0);
        for (const Posting &posting : postings) {
            const double tf = double(posting.count);
            const double length = double(m_lengths[size_t(posting.document)]);
            // Repeats count for less and less, and long pages are marked down. At average length
            // the factor on idf is 1 for a count of 1 and about 1.57 for 3; at twice the average
            // length a count of 1 gives about 0.71.
            scores[size_t(posting.document)]
                += idf * (tf * (m_k1 + 1.0)) / (tf + m_k1 * (1.0 - m_b + m_b * length / m_averageLength));
        }
    }

    QList<Scored> ranked;
    ranked.reserve(qsizetype(m_pages.size()));
    for (size_t document = 0; document < m_pages.size(); ++document) {
        double score = scores[document];
        const int page = m_pages[document];
        // The bonus only scales a match, so a page without query terms stays at 0 however near it
        // is. With page 5 current, a score of 2.0 becomes 2.6 there and 2.2 on pages 4 and 6.
        if (currentPage && score > 0.0) {
            const qint64 distance = qint64(page) - qint64(*currentPage);
            if (distance == 0)
                score *= 1.3;
            else if (distance == 1 || distance == -1)
                score *= 1.1;
        }
        ranked.append({page, score});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
        [](const Scored &a, const Scored &b) { return a.score != b.score ? a.score > b.score : a.page < b.page; });
    return ranked;
}

} // namespace ai::grounding
