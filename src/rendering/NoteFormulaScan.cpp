#include "rendering/NoteFormulaScan.h"

#include "core/Graphemes.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace rendering::MathTypesetter {

namespace noteScanDetail {

class Scanner
{
public:
    explicit Scanner(const QString &text) : m_walker(text) { }

    bool isDollar(qsizetype index) const { return index < m_walker.count() && m_walker.at(index) == u"$"; }

    // Cluster index of the closer searched from `from`, or -1. A "$$" search that fails leaves no
    // "$$" after `from`, so later searches start where it ended.
    qsizetype closer(qsizetype from, int length)
    {
        if (length == 2 && from >= m_noDoubleFrom)
            return -1;
        for (qsizetype i = from; i < m_walker.count(); ++i) {
            if (!isDollar(i))
                continue;
            if (length == 1)
                return i;
            if (isDollar(i + 1))
                return i;
        }
        if (length == 2)
            m_noDoubleFrom = std::min(m_noDoubleFrom, from);
        return -1;
    }

    QList<NoteFormula> scan(bool firstOnly)
    {
        QList<NoteFormula> found;
        qsizetype i = 0;
        while (i < m_walker.count()) {
            if (!isDollar(i)) {
                ++i;
                continue;
            }
            const int length = isDollar(i + 1) ? 2 : 1;
            const qsizetype content = i + length;
            const qsizetype close = closer(content, length);
            if (close < 0) {
                ++i;
                continue;
            }
            found.append({m_walker.offset(i), m_walker.offset(close + length), m_walker.offset(content),
                m_walker.offset(close), length == 2});
            if (firstOnly)
                return found;
            i = close + length;
        }
        return found;
    }

    qsizetype indexOfOffset(qsizetype offset) const
    {
        for (qsizetype i = 0; i <= m_walker.count(); ++i) {
            if (m_walker.offset(i) >= offset)
                return i;
        }
        return m_walker.count();
    }

    qsizetype offsetOf(qsizetype index) const { return m_walker.offset(index); }

private:
    core::GraphemeWalker m_walker;
    qsizetype m_noDoubleFrom = std::numeric_limits<qsizetype>::max();
};

// Whether the "$" at `offset` is plainly a character of its own: with ASCII on both sides (or
// the text's ends) no rule joins it to a neighbour, as only marks, joiners and prepended signs
// (all beyond ASCII) do. Otherwise the note is scanned character by character.
bool isPlainlyLoneDollar(const QString &text, qsizetype offset)
{
    const auto ascii = [&](qsizetype i) { return i < 0 || i >= text.size() || text[i].unicode() < 0x80; };
    return ascii(offset - 1) && ascii(offset + 1);
}

// The scanning rule on the offsets of the "$" characters when each is plainly a character of its
// own: every character the rule compares is one of them, and each is one code unit long, so a long
// note need not be walked character by character. None when a "$" has a neighbour beyond ASCII.
std::optional<QList<NoteFormula>> scanPlainDollars(const QString &text, bool firstOnly)
{
    std::vector<qsizetype> dollars;
    for (qsizetype i = text.indexOf(u'$'); i >= 0; i = text.indexOf(u'$', i + 1)) {
        if (!isPlainlyLoneDollar(text, i))
            return std::nullopt;
        dollars.push_back(i);
    }
    const auto isDollar = [&](qsizetype offset) { return std::binary_search(dollars.cbegin(), dollars.cend(), offset); };
    qsizetype noDoubleFrom = std::numeric_limits<qsizetype>::max();
    const auto closer = [&](qsizetype from, int length) -> qsizetype {
        if (length == 2 && from >= noDoubleFrom)
            return -1;
        for (auto it = std::lower_bound(dollars.cbegin(), dollars.cend(), from); it != dollars.cend(); ++it) {
            if (length == 1 || isDollar(*it + 1))
                return *it;
        }
        if (length == 2)
            noDoubleFrom = std::min(noDoubleFrom, from);
        return -1;
    };
    QList<NoteFormula> found;
    auto it = dollars.cbegin();
    while (it != dollars.cend()) {
        const qsizetype at = *it;
        const int length = isDollar(at + 1) ? 2 : 1;
        const qsizetype content = at + length;
        const qsizetype close = closer(content, length);
        if (close < 0) {
            ++it;
            continue;
        }
        found.append({at, close + length, content, close, length == 2});
        if (firstOnly)
            return found;
        it = std::lower_bound(it, dollars.cend(), close + length);
    }
    return found;
}

} // namespace noteScanDetail

std::optional<qsizetype> closingDelimiter(const QString &text, qsizetype contentStart, int delimiterLength)
{
    noteScanDetail::Scanner scanner(text);
    const qsizetype close = scanner.closer(scanner.indexOfOffset(contentStart), delimiterLength);
    if (close < 0)
        return std::nullopt;
    return scanner.offsetOf(close);
}

QList<NoteFormula> scanNoteFormulas(const QString &text)
{
    if (!text.contains(u'$'))
        return {};
    if (std::optional<QList<NoteFormula>> plain = noteScanDetail::scanPlainDollars(text, false))
        return *plain;
    return noteScanDetail::Scanner(text).scan(false);
}

bool containsFormula(const QString &text)
{
    if (!text.contains(u'$'))
        return false;
    if (std::optional<QList<NoteFormula>> plain = noteScanDetail::scanPlainDollars(text, true))
        return !plain->isEmpty();
    return !noteScanDetail::Scanner(text).scan(true).isEmpty();
}

} // namespace rendering::MathTypesetter
