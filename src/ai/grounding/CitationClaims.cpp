/*
 * Splits an answer into pieces at sentence ends and line feeds, then walks its citation markers in
 * text order and records under each marker token the pieces that carry it. Words and numbers are
 * taken from a piece's text with the markers cut out, so the digits of a marker such as "[p12]" do
 * not count as a number of the claim. Both are stored in the piece on first request.
 */
#include "ai/grounding/CitationClaims.h"

#include "ai/grounding/AnswerCode.h"
#include "ai/grounding/MarkerTokens.h"
#include "ai/grounding/RetrievalTokenizer.h"
#include "citations/ReadableCitations.h"

#include <QRegularExpression>

#include <algorithm>

namespace ai::grounding {

namespace {

bool endsClaimPiece(QChar c)
{
    switch (c.unicode()) {
    case u'.':
    case u'!':
    case u'?':
    case u'\n':
    case 0x3002:
    case 0xFF01:
    case 0xFF1F:
        return true;
    default:
        return false;
    }
}

// Skips the low half of a surrogate pair, so a single digit outside the basic plane counts as one
// character and not as two.
qsizetype digitScalarCount(QStringView text)
{
    qsizetype count = 0;
    for (QChar c : text)
        count += c.isLowSurrogate() ? 0 : 1;
    return count;
}

} // namespace

QStringList textNumbers(QStringView text)
{
    // Digits as the marker expression reads them: any decimal digit, not only ASCII.
    static const QRegularExpression number(
        QStringLiteral(R"(\d+(?:\.\d+)?)"), QRegularExpression::UseUnicodePropertiesOption);
    QStringList numbers;
    // Surrogates must pass this filter too: half a pair is no digit by itself, though the whole
    // pair may be one.
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit() || c.isSurrogate(); }))
        return numbers; // most claims hold none: skip the expression's setup
    QRegularExpressionMatchIterator matches = number.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Digits never join into one character, so scalars count characters here.
        if (digitScalarCount(match.capturedView()) >= 2)
            numbers.append(match.captured());
    }
    return numbers;
}

CitationClaims::CitationClaims(QStringView text) : m_text(text)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        // The loop runs one step past the last character, so the text after the last sentence end
        // becomes a piece as well, and an empty text still gives one. "A. B" yields [0,1) and
        // [2,4); the full stop belongs to neither.
        if (i == text.size() || endsClaimPiece(text[i])) {
            m_pieces.push_back({start, i, {}, {}, {}});
            start = i + 1;
        }
    }
    const QList<TextSpan> code = codeSpans(text);
    CodeCursor cursor(code);
    size_t piece = 0;
    QRegularExpressionMatchIterator matches = citations::markerExpression().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype begin = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        if (begin < 0 || cursor.inCode(begin))
            continue;
        // Markers arrive in ascending order, so the piece index never has to go back. The last
        // piece ends at the text size, which stops the loop before it leaves the list.
        while (m_pieces[piece].end < begin)
            ++piece;
        // A marker that runs over a line feed lies in no one piece: no claim holds it.
        if (end > m_pieces[piece].end)
            continue;
        m_pieces[piece].markers.emplace_back(begin, end);
        forEachMarkerToken(match.capturedView(1), [this, piece](QStringView token) {
            QList<qsizetype> &claims = m_claims[token];
            // Pieces are reached in ascending order, so a look at the last entry is enough to keep
            // out repeats: "[p1, p1]" adds its piece once.
            if (claims.isEmpty() || claims.back() != qsizetype(piece))
                claims.append(qsizetype(piece));
        });
    }
}

const QList<qsizetype> &CitationClaims::claimsOf(const QString &marker) const
{
    // Static because the result is returned by reference and must outlive the call.
    static const QList<qsizetype> none;
    const auto found = m_claims.constFind(QStringView(marker));
    return found == m_claims.cend() ? none : *found;
}

QString CitationClaims::claimText(qsizetype index) const
{
    // The index is not checked here; it has to be one that claimsOf returned for this object.
    const Piece &piece = m_pieces[size_t(index)];
    QString claim;
    qsizetype copied = piece.start;
    // Copies the stretches between markers and leaves the blanks around them: "Up [p3] now"
    // becomes "Up  now" with two spaces.
    for (const auto &[begin, end] : piece.markers) {
        claim += m_text.mid(copied, begin - copied);
        copied = end;
    }
    claim += m_text.mid(copied, piece.end - copied);
    return claim;
}

const QStringList &CitationClaims::words(qsizetype index)
{
    // The piece list does not change after construction, so the returned reference stays valid as
    // long as this object does.
    Piece &piece = m_pieces[size_t(index)];
    if (!piece.words) {
        // A claim holds a handful of words: a sorted list is cheaper than a hash set.
        const QString claim = claimText(index);
        QStringList words;
        RetrievalTokenizer tokens(claim);
        while (const std::optional<QStringView> token = tokens.next())
            words.append(token->toString());
        std::sort(words.begin(), words.end());
        // Removing repeats works on neighbours and therefore needs the sorted order.
        words.erase(std::unique(words.begin(), words.end()), words.end());
        piece.words = std::move(words);
    }
    return *piece.words;
}

const QStringList &CitationClaims::numbers(qsizetype index)
{
    Piece &piece = m_pieces[size_t(index)];
    if (!piece.numbers)
        piece.numbers = textNumbers(claimText(index));
    return *piece.numbers;
}

} // namespace ai::grounding
