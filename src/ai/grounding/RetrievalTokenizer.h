#pragma once

// RetrievalTokenizer: the word and CJK tokens of one text for retrieval and citation checking,
// pulled one at a time so that indexing counts them without building a list.
// Thread: any; one object per walk. Holds a view of the text: the text must outlive it.
// A token returned by next() stays valid until the following call. Nothing to cancel: the
// caller stops pulling.

#include <QString>
#include <QStringView>

#include <optional>

struct UBreakIterator;

namespace ai::grounding {

class RetrievalTokenizer
{
public:
    explicit RetrievalTokenizer(QStringView text);
    ~RetrievalTokenizer();
    RetrievalTokenizer(const RetrievalTokenizer &) = delete;
    RetrievalTokenizer &operator=(const RetrievalTokenizer &) = delete;

    // The next token, or nothing at the end of the text.
    std::optional<QStringView> next();

    // The light suffix stemmer on an already lower-cased word; a prefix of the word or the word.
    [[nodiscard]] static QStringView stem(QStringView word) noexcept;
    [[nodiscard]] static bool isStopWord(QStringView lowered);

private:
    qsizetype clusterEnd(qsizetype start, char32_t first, qsizetype firstEnd);
    qsizetype slowClusterEnd(qsizetype start);
    std::optional<QStringView> flushWord();

    QStringView m_text;
    qsizetype m_position = 0;
    qsizetype m_wordStart = -1;
    qsizetype m_wordEnd = -1;
    bool m_wordAscii = true;
    qsizetype m_previousCjkStart = -1;
    std::optional<QStringView> m_pending;
    QString m_lowered;
    UBreakIterator *m_breaks = nullptr;
};

} // namespace ai::grounding
