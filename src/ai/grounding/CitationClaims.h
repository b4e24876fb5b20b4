#pragma once

// CitationClaims: the claim sentences of a checked answer, read once for all of its citations.
// The answer is split at every sentence end (. ! ? U+3002 U+FF01 U+FF1F) and line feed; a piece is
// a claim of a marker when one of its citation markers holds that marker as a whole token (so "p1"
// is no claim of "[p12]", and "note" none of "[footnote]"). Bracketed text in code is no marker.
// A claim's text is its piece without its markers; its words and numbers are read on first use.
//
// Thread: any; one object per answer. Holds a view of the text: the text must outlive it.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace ai::grounding {

class CitationClaims
{
public:
    explicit CitationClaims(QStringView text);

    // The pieces that claim `marker`, in text order, each once.
    const QList<qsizetype> &claimsOf(const QString &marker) const;
    QString claimText(qsizetype piece) const;
    // The retrieval tokenizer's words of the claim, each once.
    const QStringList &words(qsizetype piece);
    const QStringList &numbers(qsizetype piece);

private:
    struct Piece
    {
        qsizetype start = 0;
        qsizetype end = 0;
        // The markers inside the piece, as [start, end) offsets of the text.
        std::vector<std::pair<qsizetype, qsizetype>> markers;
        std::optional<QStringList> words;
        std::optional<QStringList> numbers;
    };

    QStringView m_text;
    std::vector<Piece> m_pieces;
    // Token (a view into the text) -> the pieces that hold it.
    QHash<QStringView, QList<qsizetype>> m_claims;
};

// The numbers of a text: every run of digits with an optional decimal part, as written, of at
// least two characters (so "7" is none, "12" and "3.5" are).
QStringList textNumbers(QStringView text);

} // namespace ai::grounding
