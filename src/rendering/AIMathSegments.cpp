// The formula finder. Positions count user-perceived characters, as the rules compare characters:
// a "$" followed by a combining mark is another character and delimits nothing.

#include "core/Graphemes.h"
#include "rendering/AIMath.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace rendering::AIMath {

namespace segmentDetail {

// Stands for "no closer" in the tables and search results. Real positions start at 0, so it can't
// be mistaken for one.
constexpr qsizetype kNone = -1;

// Walks the text once from left to right and collects the segments as it goes. It keeps a
// reference to the text, and `run()` adds to state held in the object, so an instance serves one
// text and one run.
class Finder
{
public:
    explicit Finder(const QString &text) : m_text(text), m_bounds(core::graphemeBoundaries(text))
    {
        const qsizetype count = this->count();
        m_keys.resize(size_t(count));
        m_space.resize(size_t(count));
        m_number.resize(size_t(count));
        for (qsizetype i = 0; i < count; ++i) {
            const QStringView cluster = QStringView(m_text).mid(offset(i), offset(i + 1) - offset(i));
            // A cluster of one UTF-16 unit keeps that unit as its key. Any longer one gets 0xFFFF,
            // which equals no delimiter, so a "$" with a combining mark falls through every
            // comparison.
            m_keys[size_t(i)] = cluster.size() == 1 ? cluster[0].unicode() : char16_t(0xFFFF);
            // White space and numbers are judged by the cluster's first scalar, so a digit
            // carrying a combining mark still counts as a number.
            const char32_t first = core::firstScalar(cluster);
            m_space[size_t(i)] = QChar::isSpace(first);
            m_number[size_t(i)] = QChar::isNumber(first);
        }
    }

    // Each branch returns a position past `i`, which is what makes the loop end. Characters that
    // open nothing are not copied here. They stay between `m_plainStart` and the next formula
    // until `flush` takes them.
    QList<Segment> run()
    {
        const qsizetype count = this->count();
        qsizetype i = 0;
        while (i < count) {
            const char16_t c = key(i);
            if (c == u'`')
                i = codeSpan(i);
            else if (c == u'\\' && i + 1 < count)
                i = escapeOrBracket(i);
            else if (c == u'$' && key(i + 1) == u'$')
                i = displayDollars(i);
            else if (c == u'$')
                i = inlineDollar(i);
            else
                ++i;
        }
        flush(count);
        return m_segments;
    }

private:
    qsizetype count() const { return qsizetype(m_bounds.size()) - 1; }
    qsizetype offset(qsizetype index) const { return m_bounds[size_t(index)]; }
    // Gives a null character outside the text, so the look-ahead, look-behind and run-counting
    // loops stop at both ends without bounds checks of their own.
    char16_t key(qsizetype index) const { return index >= 0 && index < count() ? m_keys[size_t(index)] : u'\0'; }
    // Converts character positions to UTF-16 offsets. Positions must not be used on `m_text`
    // directly, as one character may take several units.
    QString slice(qsizetype from, qsizetype to) const { return m_text.mid(offset(from), offset(to) - offset(from)); }

    // Emits the plain text collected since the last formula, up to `end`.
    void flush(qsizetype end)
    {
        // An empty stretch adds nothing, so "$a$$b$" gives two inline segments with no empty text
        // segment between them.
        if (end > m_plainStart)
            m_segments.append({Segment::Kind::Text, slice(m_plainStart, end), {}});
    }

    // Closes the pending plain text, then adds the formula and restarts plain text after its
    // closing delimiter. "$$ x $$" is stored with `text` "x" and `delimited` "$$ x $$".
    // Single-dollar formulas need no trimming, because their opener and closer rules already
    // refuse white space at both ends of the content.
    void formula(
        Segment::Kind kind, qsizetype opener, qsizetype contentStart, qsizetype contentEnd, qsizetype end, bool trim)
    {
        flush(opener);
        QString content = slice(contentStart, contentEnd);
        if (trim)
            content = content.trimmed();
        m_segments.append({kind, content, slice(opener, end)});
        m_plainStart = end;
    }

    // Steps over a code span so that dollars inside it open nothing. No segment is made: "`$x$`"
    // has its closer at 4, the walk goes on at 5 and the whole stays plain text. When no closer
    // exists, just the opening backticks are skipped and formulas after them are still found.
    qsizetype codeSpan(qsizetype i)
    {
        qsizetype run = 0;
        while (key(i + run) == u'`')
            ++run;
        const qsizetype closer = backtickCloser(i + run, run);
        return closer == kNone ? i + run : closer + run;
    }

    qsizetype escapeOrBracket(qsizetype i)
    {
        const char16_t next = key(i + 1);
        // Any other escaped character is passed over with its backslash, which is how "\$" is kept
        // from opening a formula.
        if (next != u'(' && next != u'[')
            return i + 2;
        const std::vector<qsizetype> &closers = next == u'(' ? parenthesisClosers() : bracketClosers();
        // The list is in ascending order, so a binary search finds the first closer at or after
        // the content's start. Without one, the opener remains plain text.
        const auto found = std::lower_bound(closers.begin(), closers.end(), i + 2);
        if (found == closers.end())
            return i + 2;
        formula(next == u'(' ? Segment::Kind::Inline : Segment::Kind::Display, i, i + 2, *found, *found + 2, true);
        return *found + 2;
    }

    qsizetype displayDollars(qsizetype i)
    {
        const qsizetype closer = i + 2 <= count() ? doubleDollarCloser()[size_t(i + 2)] : kNone;
        // An empty pair is refused. In "$$$$x$$" the closer for the first "$$" lies at 2, directly
        // after it, so the walk moves to 2 and opens there. The result is the text "$$" followed
        // by the display formula "x".
        if (closer == kNone || closer <= i + 2)
            return i + 2;
        formula(Segment::Kind::Display, i, i + 2, closer, closer + 2, true);
        return closer + 2;
    }

    qsizetype inlineDollar(qsizetype i)
    {
        const qsizetype start = i + 1;
        // White space after the dollar means it is not an opener, as in "5 $ each".
        if (start >= count() || m_space[size_t(start)] || key(start) == u'$')
            return i + 1;
        const qsizetype closer = inlineCloser()[size_t(start)];
        if (closer == kNone)
            return i + 1;
        formula(Segment::Kind::Inline, i, start, closer, closer + 1, false);
        return closer + 1;
    }

    // Closer searches. Each walks like the rule's own search (a backslash skips the character after
    // it unless the delimiter itself starts with one), answered from a table made on first use.

    // The first position from `from` where the walk meets `run` backticks. `from` always follows a
    // backtick, so a backslash run before a later backtick run lies wholly after it and whether it
    // hides that run's first backtick does not depend on `from`.
    qsizetype backtickCloser(qsizetype from, qsizetype run)
    {
        buildBacktickRuns();
        // `m_runStarts` ascends because the runs are recorded from left to right, as the binary
        // search requires.
        const auto first = std::lower_bound(m_runStarts.begin(), m_runStarts.end(), from);
        const size_t index = size_t(first - m_runStarts.begin());
        const std::optional<size_t> found = firstRunOfAtLeast(index, run);
        if (!found)
            return kNone;
        // A hidden run loses its first backtick to the backslash before it, so the match begins
        // one character later.
        return m_runStarts[*found] + (m_runHidden[*found] ? 1 : 0);
    }

    // Records every backtick run with its start, whether a backslash hides its first backtick, and
    // how many backticks are left to close with. Doing this once keeps a text with many unclosed
    // backticks from being rescanned for each of them.
    void buildBacktickRuns()
    {
        if (m_runsBuilt)
            return;
        m_runsBuilt = true;
        std::vector<qsizetype> usable;
        for (qsizetype i = 0; i < count();) {
            if (key(i) != u'`') {
                ++i;
                continue;
            }
            qsizetype length = 0;
            while (key(i + length) == u'`')
                ++length;
            qsizetype slashes = 0;
            while (key(i - 1 - slashes) == u'\\')
                ++slashes;
            // Backslashes pair up from the left, so an odd number leaves one that escapes the
            // backtick. After two backslashes the backtick is visible, after one or three it is
            // hidden.
            const bool hidden = slashes % 2 == 1;
            m_runStarts.push_back(i);
            m_runHidden.push_back(hidden);
            usable.push_back(hidden ? length - 1 : length);
            i += length;
        }
        // A max tree over the usable lengths answers "first run from here with at least n".
        m_treeSize = 1;
        // The leaf count is rounded up to a power of two, with unused leaves left at 0. Three runs
        // give 4 leaves at indexes 4 to 7 of an 8-entry tree, with the root at 1.
        while (m_treeSize < usable.size())
            m_treeSize *= 2;
        m_tree.assign(2 * m_treeSize, 0);
        for (size_t i = 0; i < usable.size(); ++i)
            m_tree[m_treeSize + i] = usable[i];
        // Parents are filled after their children. Stopping at 1 leaves entry 0 unused and keeps
        // the unsigned index from wrapping.
        for (size_t i = m_treeSize - 1; i >= 1; --i)
            m_tree[i] = std::max(m_tree[2 * i], m_tree[2 * i + 1]);
    }

    std::optional<size_t> firstRunOfAtLeast(size_t from, qsizetype length) const
    {
        // Covers a text with no run left to search. Past this check, a padding leaf can't be
        // returned either, since `length` is at least 1 and those leaves hold 0.
        if (from >= m_runStarts.size())
            return std::nullopt;
        return descend(1, 0, m_treeSize, from, length);
    }

    // `node` covers the runs from `low` up to but not including `high`. Subtrees that end before
    // `from` or whose maximum is too small are dropped, and the left half is tried first so the
    // earliest run wins. With usable lengths 1, 3, 2, `from` 1 and `length` 2, leaf 0 is dropped
    // as too early and leaf 1 is returned.
    std::optional<size_t> descend(size_t node, size_t low, size_t high, size_t from, qsizetype length) const
    {
        if (high <= from || m_tree[node] < length)
            return std::nullopt;
        if (high - low == 1)
            return low;
        const size_t middle = (low + high) / 2;
        if (const auto left = descend(2 * node, low, middle, from, length))
            return left;
        return descend(2 * node + 1, middle, high, from, length);
    }

    const std::vector<qsizetype> &parenthesisClosers()
    {
        // A flag is needed because a text without closers gives an empty list, which would
        // otherwise be rebuilt on every call.
        if (!m_parenthesesBuilt) {
            m_parenthesesBuilt = true;
            m_parentheses = occurrences(u')');
        }
        return m_parentheses;
    }

    const std::vector<qsizetype> &bracketClosers()
    {
        if (!m_bracketsBuilt) {
            m_bracketsBuilt = true;
            m_brackets = occurrences(u']');
        }
        return m_brackets;
    }

    // Collects plain matches without the backslash-skipping walk, because these delimiters begin
    // with a backslash themselves.
    std::vector<qsizetype> occurrences(char16_t after) const
    {
        std::vector<qsizetype> found;
        for (qsizetype i = 0; i + 1 < count(); ++i) {
            if (key(i) == u'\\' && key(i + 1) == after)
                found.push_back(i);
        }
        return found;
    }

    // The walk's answer from every start at once, filled from the end: a backslash defers to the
    // position two on, a match answers itself, anything else defers to the next position.
    template <typename Matches> std::vector<qsizetype> walkTable(qsizetype width, Matches matches) const
    {
        const qsizetype total = count();
        // Two spare entries hold `kNone`, so a backslash at the last position can read two on, and
        // a search may start at the very end of the text.
        std::vector<qsizetype> table(size_t(total + 2), kNone);
        for (qsizetype i = total - 1; i >= 0; --i) {
            // A delimiter that would run past the end can't match here, so the entry keeps
            // `kNone`.
            if (i + width > total)
                continue;
            if (key(i) == u'\\')
                table[size_t(i)] = table[size_t(i + 2)];
            else
                table[size_t(i)] = matches(i) ? i : table[size_t(i + 1)];
        }
        return table;
    }

    const std::vector<qsizetype> &doubleDollarCloser()
    {
        // A built table has at least two entries, so emptiness alone shows that it is not built
        // yet. For "$$a\$$$" the entry at 2 defers to the backslash at 3, which defers to 5, where
        // "$$" matches. The content is then "a\$".
        if (m_doubleDollar.empty())
            m_doubleDollar = walkTable(2, [this](qsizetype i) { return key(i) == u'$' && key(i + 1) == u'$'; });
        return m_doubleDollar;
    }

    // The currency-safe closer: a "$" with no white space before it and no number after it (the end
    // of the text counts as a space).
    const std::vector<qsizetype> &inlineCloser()
    {
        // In "costs $5 and $10" the second dollar has a space before it, and in "$5-$10" it has a
        // number after it. Neither can close, so both texts stay plain.
        if (m_inline.empty()) {
            m_inline = walkTable(1, [this](qsizetype i) {
                if (key(i) != u'$' || i == 0 || m_space[size_t(i - 1)])
                    return false;
                return i + 1 >= count() || !m_number[size_t(i + 1)];
            });
        }
        return m_inline;
    }

    // Not a copy: the caller's string must outlive the finder.
    const QString &m_text;
    // Offsets of the character boundaries, one more than there are characters, so that `offset(i +
    // 1)` is valid for the last one.
    std::vector<qsizetype> m_bounds;
    std::vector<char16_t> m_keys;
    std::vector<bool> m_space;
    std::vector<bool> m_number;
    qsizetype m_plainStart = 0;
    QList<Segment> m_segments;

    bool m_runsBuilt = false;
    // `m_runStarts` and `m_runHidden` share an index, which is also the leaf number in `m_tree`.
    std::vector<qsizetype> m_runStarts;
    std::vector<bool> m_runHidden;
    std::vector<qsizetype> m_tree;
    size_t m_treeSize = 1;
    bool m_parenthesesBuilt = false;
    bool m_bracketsBuilt = false;
    std::vector<qsizetype> m_parentheses;
    std::vector<qsizetype> m_brackets;
    std::vector<qsizetype> m_doubleDollar;
    std::vector<qsizetype> m_inline;
};

} // namespace segmentDetail

QList<Segment> segments(const QString &text)
{
    return segmentDetail::Finder(text).run();
}

bool containsMath(const QString &text)
{
    // Every opener begins with a dollar or a backslash, so text with neither skips the full scan.
    // Having one proves nothing yet, as "$5" shows, and the segments decide.
    if (!text.contains(u'$') && !text.contains(u'\\'))
        return false;
    const QList<Segment> found = segments(text);
    return std::any_of(found.begin(), found.end(), [](const Segment &s) { return s.kind != Segment::Kind::Text; });
}

QString wrappedDisplay(const QString &source)
{
    if (source.contains(QLatin1StringView("\\begin")) || !source.contains(QLatin1StringView("\\\\")))
        return source;
    const QLatin1StringView name = source.contains(u'&') ? QLatin1StringView("aligned") : QLatin1StringView("gathered");
    return QStringLiteral("\\begin{") + name + QStringLiteral("}") + source + QStringLiteral("\\end{") + name
        + QStringLiteral("}");
}

} // namespace rendering::AIMath
