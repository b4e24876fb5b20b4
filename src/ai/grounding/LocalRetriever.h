#pragma once

// LocalRetriever: a BM25 index over the page extracts of one deck, built for one question and
// dropped after it; ranks every page for the question with a bonus for the page the learner is on
// and its neighbours. Its tokenizer is also the word tokenizer of citation checking.
// Thread: any (a plain value; const members may be shared between threads). Nothing is stored
// and nothing cancels: a build and a ranking each run to their end in one pass.

#include "ai/grounding/PageExtract.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace ai::grounding {

class LocalRetriever
{
public:
    struct Scored
    {
        int page = 0;
        double score = 0.0;

        friend bool operator==(const Scored &, const Scored &) = default;
    };

    // Words (lower-cased, stop words dropped, stemmed) and CJK unigrams and bigrams, in the order
    // they arise, repeats kept.
    [[nodiscard]] static QStringList tokenize(QStringView text);
    [[nodiscard]] static QString stem(const QString &word);

    // Replaces the index with one document per extract, in the order given.
    void init(const QList<PageExtract> &extracts);

    // One entry per document, best first, equal scores lower page first.
    [[nodiscard]] QList<Scored> rank(QStringView query, std::optional<int> currentPage = std::nullopt) const;

    [[nodiscard]] qsizetype documentCount() const { return qsizetype(m_pages.size()); }
    [[nodiscard]] int page(qsizetype document) const { return m_pages[size_t(document)]; }
    [[nodiscard]] int length(qsizetype document) const { return m_lengths[size_t(document)]; }
    // How often the term counts in the document (the title line's words once more); 0 if absent.
    [[nodiscard]] int termCount(qsizetype document, QStringView term) const;
    [[nodiscard]] int documentFrequency(QStringView term) const;
    [[nodiscard]] double averageLength() const { return m_averageLength; }
    [[nodiscard]] double k1() const { return m_k1; }
    [[nodiscard]] double b() const { return m_b; }

private:
    struct Posting
    {
        int document;
        int count;
    };

    int termId(QStringView term) const;
    size_t termSlot(QStringView term, size_t hash) const;
    int addTerm(QStringView term);
    void growTermSlots();
    void count(QStringView term, int document);

    std::vector<int> m_pages;
    std::vector<int> m_lengths;
    // Terms by id, with their hashes, and an open-addressing table of ids (-1 when free): one
    // probe per token without making a string of it.
    std::vector<QString> m_terms;
    std::vector<size_t> m_termHashes;
    std::vector<int> m_termSlots;
    // By term id: the documents holding the term, ascending, with its count there. A posting
    // list's size is the term's document frequency.
    std::vector<std::vector<Posting>> m_postings;
    double m_averageLength = 1.0;
    double m_k1 = 1.2;
    double m_b = 0.75;
};

} // namespace ai::grounding
