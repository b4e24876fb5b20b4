#include "ai/grounding/RetrievalTokenizer.h"

#include "ai/grounding/TokenEstimate.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

namespace ai::grounding {

namespace {

struct RetrievalScalar
{
    char32_t value;
    qsizetype end;
};

RetrievalScalar retrievalScalarAt(QStringView text, qsizetype i)
{
    const char16_t unit = text.utf16()[i];
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text.utf16()[i + 1]))
        return {QChar::surrogateToUcs4(unit, text.utf16()[i + 1]), i + 2};
    return {unit, i + 1};
}

bool isRetrievalAsciiWordUnit(char32_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'\\';
}

bool isRetrievalWordScalar(char32_t c)
{
    if (c < 0x80)
        return isRetrievalAsciiWordUnit(c);
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC)
        || u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

int retrievalBreakClass(char32_t c)
{
    return u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
}

// A word of up to four ASCII characters packed into one number, so that the stop-word test is a
// handful of integer comparisons; 0 for any other word.
quint64 retrievalShortWordKey(QStringView word)
{
    if (word.isEmpty() || word.size() > 4)
        return 0;
    quint64 key = 0;
    for (QChar c : word) {
        if (c.unicode() >= 0x80)
            return 0;
        key = (key << 8) | (c.unicode() + 1u);
    }
    return key;
}

} // namespace

RetrievalTokenizer::RetrievalTokenizer(QStringView text) : m_text(text) { }

RetrievalTokenizer::~RetrievalTokenizer()
{
    if (m_breaks)
        ubrk_close(m_breaks);
}

bool RetrievalTokenizer::isStopWord(QStringView lowered)
{
    static const std::array<quint64, 31> keys = [] {
        static constexpr std::array<std::u16string_view, 31> words {u"the", u"a", u"an", u"and", u"or", u"of", u"to",
            u"in", u"on", u"for", u"is", u"are", u"was", u"be", u"this", u"that", u"with", u"as", u"by", u"it", u"at",
            u"from", u"what", u"why", u"how", u"does", u"do", u"can", u"i", u"we", u"you"};
        std::array<quint64, 31> packed {};
        for (size_t i = 0; i < words.size(); ++i)
            packed[i] = retrievalShortWordKey(QStringView(words[i].data(), qsizetype(words[i].size())));
        std::sort(packed.begin(), packed.end());
        return packed;
    }();
    const quint64 key = retrievalShortWordKey(lowered);
    return key != 0 && std::binary_search(keys.begin(), keys.end(), key);
}

QStringView RetrievalTokenizer::stem(QStringView word) noexcept
{
    if (word.size() <= 4)
        return word;
    for (QChar c : word)
        if (c.unicode() >= 0x80)
            return word;
    static constexpr std::array<std::u16string_view, 4> suffixes {u"ing", u"ed", u"es", u"s"};
    for (const std::u16string_view suffix : suffixes)
        if (word.size() - qsizetype(suffix.size()) > 2
            && word.endsWith(QStringView(suffix.data(), qsizetype(suffix.size()))))
            return word.first(word.size() - qsizetype(suffix.size()));
    return word;
}

// Where the grapheme cluster that starts at `start` ends. Between two scalars UAX #29 keeps a
// cluster together only when the second extends (Extend, ZWJ, SpacingMark, Hangul jamo, a second
// regional indicator, a pictograph after ZWJ) or the first is a prefix (Prepend) or CR before LF;
// text is mostly plain letters, so those pairs are told apart here and only the rest goes to
// ICU's break iterator.
qsizetype RetrievalTokenizer::clusterEnd(qsizetype start, char32_t first, qsizetype firstEnd)
{
    if (firstEnd >= m_text.size())
        return firstEnd;
    const char16_t nextUnit = m_text.utf16()[firstEnd];
    if (first < 0x80 && nextUnit < 0x80)
        return first == u'\r' && nextUnit == u'\n' ? firstEnd + 1 : firstEnd;
    const char32_t next = retrievalScalarAt(m_text, firstEnd).value;
    const int nextClass = nextUnit < 0x80 ? U_GCB_OTHER : retrievalBreakClass(next);
    if (nextClass == U_GCB_CONTROL || nextClass == U_GCB_CR || nextClass == U_GCB_LF)
        return firstEnd;
    if (nextClass == U_GCB_OTHER) {
        const int firstClass = first < 0x80 ? U_GCB_OTHER : retrievalBreakClass(first);
        if (firstClass != U_GCB_PREPEND && firstClass != U_GCB_ZWJ)
            return firstEnd;
    }
    return slowClusterEnd(start);
}

qsizetype RetrievalTokenizer::slowClusterEnd(qsizetype start)
{
    UErrorCode status = U_ZERO_ERROR;
    if (!m_breaks) {
        m_breaks = ubrk_open(UBRK_CHARACTER, "", reinterpret_cast<const UChar *>(m_text.utf16()),
            int32_t(std::min<qsizetype>(m_text.size(), std::numeric_limits<int32_t>::max())), &status);
        if (U_FAILURE(status)) {
            m_breaks = nullptr;
            return retrievalScalarAt(m_text, start).end;
        }
    }
    if (start >= std::numeric_limits<int32_t>::max())
        return retrievalScalarAt(m_text, start).end;
    const int32_t end = ubrk_following(m_breaks, int32_t(start));
    if (end == UBRK_DONE || end <= start)
        return retrievalScalarAt(m_text, start).end;
    return end;
}

std::optional<QStringView> RetrievalTokenizer::flushWord()
{
    if (m_wordStart < 0)
        return std::nullopt;
    const QStringView word = m_text.sliced(m_wordStart, m_wordEnd - m_wordStart);
    m_wordStart = -1;
    if (m_wordAscii) {
        m_lowered.resize(word.size());
        QChar *out = m_lowered.data();
        for (qsizetype i = 0; i < word.size(); ++i) {
            const char16_t c = word.utf16()[i];
            out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        }
    } else {
        // Qt maps every scalar with its full lower-case mapping (İ to i and a combining dot),
        // with no locale and no context.
        m_lowered = word.toString().toLower();
    }
    if (isStopWord(m_lowered))
        return std::nullopt;
    return stem(m_lowered);
}

std::optional<QStringView> RetrievalTokenizer::next()
{
    if (m_pending) {
        const QStringView pending = *m_pending;
        m_pending.reset();
        return pending;
    }
    const char16_t *units = m_text.utf16();
    const qsizetype size = m_text.size();
    while (m_position < size) {
        // Most text is ASCII, where a character followed by another is a cluster of its own (CR
        // before LF aside): those skip the cluster and property look-ups.
        const char16_t unit = units[m_position];
        if (unit < 0x80 && unit != u'\r' && (m_position + 1 == size || units[m_position + 1] < 0x80)) {
            m_previousCjkStart = -1;
            if (isRetrievalAsciiWordUnit(unit)) {
                if (m_wordStart < 0) {
                    m_wordStart = m_position;
                    m_wordAscii = true;
                }
                m_wordEnd = ++m_position;
                continue;
            }
            ++m_position;
            if (const auto word = flushWord())
                return word;
            continue;
        }
        const qsizetype start = m_position;
        const RetrievalScalar first = retrievalScalarAt(m_text, start);
        const qsizetype end = clusterEnd(start, first.value, first.end);
        m_position = end;
        if (isCjkScalar(first.value)) {
            const qsizetype from = m_previousCjkStart >= 0 ? m_previousCjkStart : start;
            const QStringView cjk = m_text.sliced(from, end - from);
            m_previousCjkStart = start;
            if (const auto word = flushWord()) {
                m_pending = cjk;
                return word;
            }
            return cjk;
        }
        m_previousCjkStart = -1;
        if (isRetrievalWordScalar(first.value)) {
            if (m_wordStart < 0) {
                m_wordStart = start;
                m_wordAscii = true;
            }
            m_wordAscii = m_wordAscii && end - start == 1 && first.value < 0x80;
            m_wordEnd = end;
            continue;
        }
        if (const auto word = flushWord())
            return word;
    }
    return flushWord();
}

} // namespace ai::grounding
