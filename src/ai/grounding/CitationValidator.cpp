/*
 * Rebuilds an answer while checking the citation markers outside code against a source pack. The
 * validate method copies the text between markers, asks PackCheck which tokens to keep, then sorts
 * and rates the citations gathered on the way. Rating compares the words and numbers of the claims
 * that carry a marker with those of the cited source. Tidying comes last, because the recorded
 * removal offsets fit the rebuilt text only until it changes. Citations reported by a provider
 * take a separate path that looks up whole markers and rates no text.
 */
#include "ai/grounding/CitationValidator.h"

#include "ai/grounding/AnswerCode.h"
#include "ai/grounding/CitationClaims.h"
#include "ai/grounding/CitedSources.h"
#include "ai/grounding/MarkerTokens.h"
#include "citations/ReadableCitations.h"
#include "core/Graphemes.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace ai::grounding {

namespace {

bool isTidyBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool tidiedPunctuation(QChar c)
{
    return c == u'.' || c == u',' || c == u';' || c == u':';
}

// The two tidying rules applied to the run of spaces and tabs around each point (ascending offsets
// of `text`): a run of two or more becomes one space, and spaces right before . , ; : go.
QString tidyAround(const QString &text, const QList<qsizetype> &points)
{
    QString tidied;
    tidied.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype point : points) {
        if (point < copied)
            continue; // inside the run tidied for the point before
        // The run is widened to both sides of the point, but not back past what is already copied,
        // or blanks would be written twice. With a marker gone from "a [p9], b" the text is "a ,
        // b" and the point 2; the run is the one space before the comma, and the result is "a, b".
        qsizetype start = point;
        while (start > copied && isTidyBlank(text[start - 1]))
            --start;
        qsizetype end = point;
        while (end < text.size() && isTidyBlank(text[end]))
            ++end;
        tidied += QStringView(text).mid(copied, start - copied);
        QStringView run = QStringView(text).mid(start, end - start);
        // Collapsing has to come before the punctuation rule: two tabs before a comma become a
        // space and are then dropped, whereas a single tab stays, since the rule below chops
        // spaces alone.
        if (run.size() >= 2)
            run = u" ";
        if (end < text.size() && tidiedPunctuation(text[end]))
            while (run.endsWith(u' '))
                run.chop(1);
        tidied += run;
        copied = end;
    }
    tidied += QStringView(text).mid(copied);
    return tidied;
}

// Page tokens sort by their first page, other markers behind them by length as long as page
// numbers stay below 100000: "p3-5" gives 3, "p12" gives 12 and "note" gives 100004.
qint64 citationSortKey(const QString &marker)
{
    if (const auto pages = CitationValidator::parsePageToken(marker))
        return pages->first;
    return 100000 + core::graphemeCount(marker);
}

void sortCitations(QList<Citation> &citations)
{
    // Equal keys keep the order in which the answer first cited them.
    std::stable_sort(citations.begin(), citations.end(),
        [](const Citation &a, const Citation &b) { return citationSortKey(a.marker) < citationSortKey(b.marker); });
}

// Markers compare as canonically equivalent text; nearly all are ASCII, which is its own form.
QString markerKey(const QString &marker)
{
    const bool ascii = std::all_of(marker.cbegin(), marker.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? marker : marker.normalized(QString::NormalizationForm_C);
}

QString keptPageToken(qint64 first, qint64 last)
{
    QString token = u'p' + QString::number(first);
    if (last != first)
        token += u'-' + QString::number(last);
    return token;
}

// One marker check over one answer with a pack that holds chunks.
class PackCheck
{
public:
    // Keeps a reference to the pack, which must outlive this object. One object serves the whole
    // answer, because the cited tokens and the removal count carry over from marker to marker.
    explicit PackCheck(const SourcePack &pack) : m_pack(pack)
    {
        for (qsizetype i = 0; i < pack.chunks.size(); ++i) {
            // Stored in the same key form that chunkIndex looks up, so both places must keep using
            // markerKey.
            const QString key = markerKey(pack.chunks[i].marker);
            if (!m_chunks.contains(key))
                m_chunks.insert(key, i); // the first chunk under a marker wins
        }
        for (qint64 page : pack.pageNumbers())
            m_pages.push_back(page);
        // The binary searches in keepPages need ascending pages, and the run search needs them
        // without repeats: a page listed twice would end a run early and hide a gap in the count
        // of sent pages.
        std::sort(m_pages.begin(), m_pages.end());
        m_pages.erase(std::unique(m_pages.begin(), m_pages.end()), m_pages.end());
    }

    // The kept tokens of one marker, in their canonical form.
    QStringList check(QStringView tokenList)
    {
        QStringList kept;
        forEachMarkerToken(tokenList, [this, &kept](QStringView token) {
            if (const auto pages = CitationValidator::parsePageToken(token))
                keepPages(pages->first, pages->second, kept);
            else
                keepOther(token, kept);
        });
        return kept;
    }

    qint64 removed() const { return m_removed; }
    // Moves the list out, so it is to be called once, after the last marker was checked.
    QList<Citation> takeCitations() { return std::move(m_citations); }

private:
    std::optional<qsizetype> chunkIndex(const QString &marker) const
    {
        const auto found = m_chunks.constFind(markerKey(marker));
        return found == m_chunks.cend() ? std::nullopt : std::optional<qsizetype>(*found);
    }

    void keepPages(qint64 first, qint64 last, QStringList &kept)
    {
        // With pages 3, 4, 5 and 9 sent, "p2-9" finds four pages where eight were asked for. That
        // counts as one removal, and the runs become "p3-5" and "p9". A range with no sent page at
        // all is also one removal and keeps nothing.
        const auto begin = std::lower_bound(m_pages.cbegin(), m_pages.cend(), first);
        const auto end = std::upper_bound(begin, m_pages.cend(), last);
        if (begin == end) {
            ++m_removed;
            return;
        }
        // Fewer pages sent than the range holds: one removal, however many are missing.
        if (qint64(end - begin) - 1 < last - first)
            ++m_removed;
        qsizetype runs = 0;
        // More than one run means there is a gap, so the removal was already counted above and
        // stopping at the limit adds none.
        for (auto run = begin; run != end && runs < CitationValidator::maxRunsPerRange; ++runs) {
            auto runEnd = run + 1;
            while (runEnd != end && *runEnd == *(runEnd - 1) + 1)
                ++runEnd;
            const QString token = keptPageToken(*run, *(runEnd - 1));
            // The token stays in the text each time it is cited; the set of cited tokens limits
            // just the citations.
            kept.append(token);
            if (!m_cited.contains(token))
                cite(token, u'p' + QString::number(*run), *run, *(runEnd - 1));
            run = runEnd;
        }
    }

    void keepOther(QStringView written, QStringList &kept)
    {
        const QString token = written.toString();
        // The lookup accepts canonically equivalent spellings, but the token is kept as the answer
        // wrote it.
        if (!chunkIndex(token)) {
            ++m_removed;
            return;
        }
        kept.append(token);
        // Equal bounds tell cite that there is no page range, so the chunk's own locator is left
        // in place.
        cite(token, token, 0, 0);
    }

    // A citation for `token` unless one exists, with the reference of the first chunk `chunkMarker`
    // (a page range from `first` to `last` when they differ); none when no chunk has that marker.
    void cite(const QString &token, const QString &chunkMarker, qint64 first, qint64 last)
    {
        if (m_cited.contains(token))
            return;
        const std::optional<qsizetype> chunk = chunkIndex(chunkMarker);
        if (!chunk)
            return;
        m_cited.insert(token);
        Citation citation;
        citation.marker = token;
        // This is a copy of the first page's reference, so putting a range into its locator leaves
        // the pack unchanged.
        citation.ref = m_pack.chunks[*chunk].ref;
        if (first != last)
            citation.ref.locator = SourceLocator::pageRange(first, last);
        m_citations.append(citation);
    }

    const SourcePack &m_pack;
    QHash<QString, qsizetype> m_chunks;
    std::vector<qint64> m_pages;
    QSet<QString> m_cited;
    QList<Citation> m_citations;
    qint64 m_removed = 0;
};

// One claim that passes either test is enough for Supported. Weak means that claims exist but none
// passed, and Unchecked that the source or the claims are missing.
CitationStrength rateSupport(const QString &marker, CitationClaims &claims, CitedSources &sources)
{
    const std::optional<CitedSources::Cited> cited = sources.cited(marker);
    if (!cited)
        return CitationStrength::Unchecked;
    const QList<qsizetype> &pieces = claims.claimsOf(marker);
    if (pieces.isEmpty())
        return CitationStrength::Unchecked;
    for (qsizetype piece : pieces) {
        const QStringList &words = claims.words(piece);
        // A claim without words must be skipped: 0 * 10 >= 0 * 3 holds, so it would otherwise
        // count as supported.
        if (words.isEmpty())
            continue;
        // Of seven distinct words three must occur in the source: 30 >= 21 passes, while two
        // shared words give 20 and fail.
        const qsizetype shared = std::count_if(
            words.cbegin(), words.cend(), [&cited](const QString &word) { return cited->hasWord(word); });
        // shared / |W| >= 0.3, without rounding
        if (shared * 10 >= words.size() * 3)
            return CitationStrength::Supported;
        // Reached when too few words are shared; a single number found in the source then decides
        // for support.
        const QStringList &numbers = claims.numbers(piece);
        if (std::any_of(
                numbers.cbegin(), numbers.cend(), [&cited](const QString &number) { return cited->hasNumber(number); }))
            return CitationStrength::Supported;
    }
    return CitationStrength::Weak;
}

} // namespace

CitationValidator::Checked CitationValidator::validate(const QString &answer, const SourcePack *pack, Support support)
{
    // A pack without chunks is treated like no pack at all.
    const bool withChunks = pack && !pack->chunks.isEmpty();
    std::optional<PackCheck> check;
    if (withChunks)
        check.emplace(*pack);
    Checked checked;
    checked.text.reserve(answer.size());
    QList<qsizetype> removals; // where whole markers left the checked text
    qint64 markersRemoved = 0;
    // The cursor keeps a reference to this list, so the list needs a name and must live as long as
    // the cursor does.
    const QList<TextSpan> code = codeSpans(answer);
    CodeCursor cursor(code);
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = citations::markerExpression().globalMatch(answer);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart();
        if (start < copied || cursor.inCode(start))
            continue;
        // The text before the marker goes in first, so that the size of the checked text is the
        // very place where a dropped marker stood. For "See [p9] now" that is offset 4.
        checked.text += QStringView(answer).mid(copied, start - copied);
        copied = match.capturedEnd();
        // A marker can survive in part: with pages 3 and 4 sent and no chunk "x", "[p3-5, x]" is
        // written back as "[p3-4]" and counts two removals.
        const QStringList kept = check ? check->check(match.capturedView(1)) : QStringList();
        if (!check)
            ++markersRemoved;
        if (kept.isEmpty())
            removals.append(checked.text.size());
        else
            checked.text += u'[' + kept.join(QStringLiteral(", ")) + u']';
    }
    checked.text += QStringView(answer).mid(copied);
    checked.removedCount = check ? check->removed() : markersRemoved;
    if (check) {
        checked.citations = check->takeCitations();
        sortCitations(checked.citations);
        if (support == Support::Rate && !checked.citations.isEmpty()) {
            // Claims must come from the checked text, since citations carry the tokens in the form
            // written there: "p3-4" would not be found in an answer that says "p3-5". The claims
            // hold a view of that text, so it may not change before this block ends.
            CitationClaims claims(checked.text);
            CitedSources sources(*pack);
            for (Citation &citation : checked.citations)
                citation.strength = rateSupport(citation.marker, claims, sources);
        }
    }
    if (checked.removedCount > 0 && !removals.isEmpty())
        checked.text = tidyAround(checked.text, removals);
    return checked;
}

QList<Citation> CitationValidator::nativeCitations(
    const QList<ai::NativeCitation> &native, const SourcePack *pack, const QStringList &sourceMarkers)
{
    QList<Citation> citations;
    if (!pack)
        return citations;
    QHash<QString, qsizetype> byMarker;
    for (const ai::NativeCitation &given : native) {
        QString marker;
        // A missing or out-of-range index falls through to the title, if there is one; a report
        // with neither is passed over.
        if (given.documentIndex && *given.documentIndex >= 0 && *given.documentIndex < sourceMarkers.size()) {
            marker = sourceMarkers[qsizetype(*given.documentIndex)];
        } else if (given.documentTitle) {
            const QRegularExpressionMatch match = citations::markerExpression().match(*given.documentTitle);
            if (!match.hasMatch())
                continue;
            // The bracket content is taken whole and not split into tokens, so a title with "[p3,
            // note]" is looked up as the one marker "p3, note".
            marker = match.captured(1);
        } else {
            continue;
        }
        const std::optional<SourceChunk> chunk = pack->chunk(marker);
        if (!chunk)
            continue;
        Citation citation;
        citation.marker = marker;
        citation.ref = chunk->ref;
        // Set outright, because there is no answer text here whose claims could be rated.
        citation.strength = CitationStrength::Supported;
        // The cut counts graphemes, not UTF-16 units, so it does not split a combined character.
        if (given.citedText)
            citation.snippet = core::graphemePrefix(*given.citedText, 400);
        citation.native = true;
        // A later report of the same marker replaces the earlier one in its place.
        if (const auto found = byMarker.constFind(marker); found != byMarker.cend()) {
            citations[*found] = citation;
        } else {
            byMarker.insert(marker, citations.size());
            citations.append(citation);
        }
    }
    // The map above holds positions in this list, so sorting has to wait until the last report is
    // placed.
    sortCitations(citations);
    return citations;
}

std::optional<std::pair<qint64, qint64>> CitationValidator::parsePageToken(QStringView token)
{
    return citations::parsePageToken(token);
}

CitationStrength CitationValidator::supportStrength(
    const QString &marker, const QString &checkedText, const SourcePack &pack)
{
    // Claims and sources are read anew on each call; validate shares one pair among its citations
    // instead. The marker must be spelled as in the checked text, or no claim is found and the
    // result is Unchecked.
    CitationClaims claims(checkedText);
    CitedSources sources(pack);
    return rateSupport(marker, claims, sources);
}

QStringList CitationValidator::claimSentences(const QString &marker, const QString &text)
{
    // Sentences come back without their markers and without the closing punctuation, in text
    // order.
    const CitationClaims claims(text);
    QStringList sentences;
    for (qsizetype piece : claims.claimsOf(marker))
        sentences.append(claims.claimText(piece));
    return sentences;
}

QStringList CitationValidator::numbers(QStringView text)
{
    return textNumbers(text);
}

QString CitationValidator::tidyText(const QString &text)
{
    // Every run of spaces and tabs outside code is a point to tidy; code stays as written.
    const QList<TextSpan> code = codeSpans(text);
    CodeCursor cursor(code);
    QList<qsizetype> points;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The first blank of a run is enough as a point, since tidyAround widens it to the rest.
        // The test for index 0 must precede the look at the character before.
        if (isTidyBlank(text[i]) && (i == 0 || !isTidyBlank(text[i - 1])) && !cursor.inCode(i))
            points.append(i);
    }
    return tidyAround(text, points);
}

} // namespace ai::grounding
