/*
 * Turns HTML into plain text. plainTextFromHTML() goes through the grapheme clusters in order: a
 * block tag or line break becomes a line feed, other tags vanish, entities are decoded and the
 * rest is copied; normalizeHTMLWhitespace() then tidies the spacing. Positions passed between the
 * helpers are cluster indexes of a GraphemeWalker, and walker.offset() turns them into offsets in
 * the text. TagCloser and RunWriter hold references to the walker, which must outlive them.
 */
#include "HtmlText.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <vector>

namespace catalogue {

namespace {

// Matches only a cluster of exactly one UTF-16 unit, so a "<" that carries a combining mark does
// not count as "<".
bool isChar(QStringView cluster, char16_t c)
{
    return cluster.size() == 1 && cluster[0] == c;
}

bool isLineBreakScalar(char32_t c)
{
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The Unicode White_Space property (the no-break space included).
bool isWhiteSpaceScalar(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Judges by the first scalar, so CR LF, one grapheme cluster in Unicode's rules, gives one break
// and not two.
bool isLineBreak(QStringView cluster)
{
    return isLineBreakScalar(core::firstScalar(cluster));
}

bool isWhiteSpace(QStringView cluster)
{
    return isWhiteSpaceScalar(core::firstScalar(cluster));
}

// Decides from the character after "<" whether a tag can begin, so "3 < 5" and "x <3" stay text.
bool opensTag(QStringView next)
{
    return QChar::isLetter(core::firstScalar(next)) || isChar(next, u'/') || isChar(next, u'!') || isChar(next, u'?');
}

struct NamedReference
{
    // Views a string literal, so it stays valid as long as the table does.
    QStringView name;
    QString replacement;
};

// A scalar above 0xFFFF becomes a surrogate pair: 0x1F600 gives the two units 0xD83D and 0xDE00.
QString scalarText(char32_t c)
{
    const auto units = QChar::fromUcs4(c);
    return QStringView(units).toString();
}

// Sorted by name for binary search; built once (a function-local static is initialised safely
// even when several threads convert text at the same time).
const std::vector<NamedReference> &namedReferences()
{
    static const std::vector<NamedReference> table = [] {
        struct Entry
        {
            const char16_t *name;
            char32_t scalar; // 0: the reference is removed
        };
        // clang-format off
        static constexpr Entry entries[] = {
            {u"amp", 0x26},      {u"lt", 0x3C},       {u"gt", 0x3E},       {u"quot", 0x22},    {u"apos", 0x27},
            {u"nbsp", 0xA0},     {u"ensp", 0x20},     {u"emsp", 0x20},     {u"thinsp", 0x20},  {u"shy", 0},
            {u"zwj", 0},         {u"zwnj", 0},        {u"hellip", 0x2026}, {u"mdash", 0x2014}, {u"ndash", 0x2013},
            {u"minus", 0x2212},  {u"lsquo", 0x2018},  {u"rsquo", 0x2019},  {u"sbquo", 0x201A}, {u"ldquo", 0x201C},
            {u"rdquo", 0x201D},  {u"bdquo", 0x201E},  {u"laquo", 0xAB},    {u"raquo", 0xBB},   {u"lsaquo", 0x2039},
            {u"rsaquo", 0x203A}, {u"bull", 0x2022},   {u"middot", 0xB7},   {u"dagger", 0x2020}, {u"Dagger", 0x2021},
            {u"euro", 0x20AC},   {u"pound", 0xA3},    {u"yen", 0xA5},      {u"cent", 0xA2},    {u"curren", 0xA4},
            {u"copy", 0xA9},     {u"reg", 0xAE},      {u"trade", 0x2122},  {u"sect", 0xA7},    {u"para", 0xB6},
            {u"deg", 0xB0},      {u"plusmn", 0xB1},   {u"times", 0xD7},    {u"divide", 0xF7},  {u"frac12", 0xBD},
            {u"frac14", 0xBC},   {u"frac34", 0xBE},   {u"sup1", 0xB9},     {u"sup2", 0xB2},    {u"sup3", 0xB3},
            {u"micro", 0xB5},    {u"permil", 0x2030}, {u"prime", 0x2032},  {u"Prime", 0x2033}, {u"alpha", 0x3B1},
            {u"beta", 0x3B2},    {u"gamma", 0x3B3},   {u"delta", 0x3B4},   {u"epsilon", 0x3B5}, {u"theta", 0x3B8},
            {u"lambda", 0x3BB},  {u"mu", 0x3BC},      {u"pi", 0x3C0},      {u"rho", 0x3C1},    {u"sigma", 0x3C3},
            {u"tau", 0x3C4},     {u"phi", 0x3C6},     {u"omega", 0x3C9},   {u"Delta", 0x394},  {u"Sigma", 0x3A3},
            {u"Omega", 0x3A9},   {u"infin", 0x221E},  {u"ne", 0x2260},     {u"le", 0x2264},    {u"ge", 0x2265},
            {u"asymp", 0x2248},  {u"sum", 0x2211},    {u"prod", 0x220F},   {u"radic", 0x221A}, {u"int", 0x222B},
            {u"part", 0x2202},   {u"larr", 0x2190},   {u"uarr", 0x2191},   {u"rarr", 0x2192},  {u"darr", 0x2193},
            {u"harr", 0x2194},   {u"auml", 0xE4},     {u"ouml", 0xF6},     {u"uuml", 0xFC},    {u"Auml", 0xC4},
            {u"Ouml", 0xD6},     {u"Uuml", 0xDC},     {u"szlig", 0xDF},    {u"eacute", 0xE9},  {u"egrave", 0xE8},
            {u"agrave", 0xE0},   {u"ccedil", 0xE7},   {u"ntilde", 0xF1},   {u"aacute", 0xE1},  {u"iacute", 0xED},
            {u"oacute", 0xF3},   {u"uacute", 0xFA},
        };
        // clang-format on
        static_assert(std::size(entries) == 102);
        std::vector<NamedReference> out;
        out.reserve(std::size(entries));
        // An empty replacement still counts as a match, so "&shy;" disappears, while an unknown
        // name gives no match and stays in the text.
        for (const Entry &entry : entries)
            out.push_back({QStringView(entry.name), entry.scalar == 0 ? QString() : scalarText(entry.scalar)});
        // The look-up must compare in this same order. It is case-sensitive, which keeps "Dagger"
        // and "dagger" apart.
        std::sort(out.begin(), out.end(),
            [](const NamedReference &a, const NamedReference &b) { return a.name.compare(b.name) < 0; });
        return out;
    }();
    return table;
}

std::optional<QString> lookUpNamedReference(QStringView name)
{
    const std::vector<NamedReference> &table = namedReferences();
    const auto it = std::lower_bound(table.begin(), table.end(), name,
        [](const NamedReference &entry, QStringView key) { return entry.name.compare(key) < 0; });
    // lower_bound gives the first name not below the key, so equality needs its own test: "foo"
    // lands on "frac12" and is refused.
    if (it == table.end() || it->name.compare(name) != 0)
        return std::nullopt;
    return it->replacement;
}

// Gives -1 for anything that is not a digit of the base: "a" is 10 in base 16, but fails the final
// test in base 10.
int digitValue(char16_t c, int base)
{
    int value = -1;
    if (c >= u'0' && c <= u'9')
        value = c - u'0';
    else if (c >= u'a' && c <= u'f')
        value = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        value = c - u'A' + 10;
    return value < base ? value : -1;
}

// Digits only (no sign), into an unsigned 32-bit value.
std::optional<quint32> parseUnsigned32(QStringView digits, int base)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits) {
        const int digit = digitValue(c.unicode(), base);
        if (digit < 0)
            return std::nullopt;
        value = value * quint64(base) + quint64(digit);
        // Testing after each digit keeps the 64-bit value from wrapping, however many digits
        // follow.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return quint32(value);
}

// Takes what follows the "#": "65" and "x41" both give "A", while a lone "x" leaves no digits and
// fails.
std::optional<QString> decodeNumericReference(QStringView number)
{
    int base = 10;
    if (!number.isEmpty() && (number[0] == u'x' || number[0] == u'X')) {
        base = 16;
        number = number.mid(1);
    }
    const std::optional<quint32> value = parseUnsigned32(number, base);
    // Surrogates and values above 0x10FFFF are not Unicode scalar values; such a reference stays
    // in the text as written.
    if (!value || *value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF))
        return std::nullopt;
    return scalarText(char32_t(*value));
}

// Finds the first ">" at or after a position. Once a search has failed no later one can succeed,
// and a found ">" answers every later search that starts at or before it, so the searches of
// one conversion together walk the text at most once.
class TagCloser
{
public:
    explicit TagCloser(const core::GraphemeWalker &walker) : m_walker(walker) { }

    // Successive calls must not go backwards: after a search from 10 has found 20, a search from 5
    // would also get 20, even with a ">" at 7.
    std::optional<qsizetype> find(qsizetype from)
    {
        if (m_exhausted)
            return std::nullopt;
        if (m_found >= from)
            return m_found;
        for (qsizetype i = std::max(from, m_scanned); i < m_walker.count(); ++i) {
            if (isChar(m_walker.at(i), u'>')) {
                m_found = i;
                m_scanned = i + 1;
                return i;
            }
        }
        m_exhausted = true;
        return std::nullopt;
    }

private:
    const core::GraphemeWalker &m_walker;
    // -1 lies below every valid position, so nothing counts as found before the first search.
    qsizetype m_found = -1;
    qsizetype m_scanned = 0;
    bool m_exhausted = false;
};

} // namespace

namespace {

// The block-tag test on the characters [first, end) of a walked text, so that the conversion can
// test its tags without walking each one again.
bool isBlockTagAt(const core::GraphemeWalker &walker, qsizetype first, qsizetype end)
{
    // clang-format off
    static constexpr std::array<QStringView, 19> blockTags = {
        u"br", u"p",  u"div", u"li", u"ul", u"ol", u"tr", u"table", u"blockquote", u"h1",
        u"h2", u"h3", u"h4",  u"h5", u"h6", u"hr", u"pre", u"section", u"article",
    };
    // clang-format on
    if (first < end && isChar(walker.at(first), u'/'))
        ++first;
    // The name ends at a space, slash, tab or line feed, so "br/" gives "br" and "p class=x" gives
    // "p". With the leading slash skipped, closing tags count like opening ones.
    qsizetype last = first;
    while (last < end) {
        const QStringView c = walker.at(last);
        if (isChar(c, u' ') || isChar(c, u'/') || isChar(c, u'\t') || isChar(c, u'\n'))
            break;
        ++last;
    }
    // Counted in UTF-16 units; the limit of 10 is the length of "blockquote", the longest name in
    // the table.
    const qsizetype length = walker.offset(last) - walker.offset(first);
    // Lower-casing never shortens a text, so a long name cannot become one of the short tag names.
    if (first == last || length > 10)
        return false;
    // The test for an empty name must come first, as there may be no character at first to read.
    const QString lower = QStringView(walker.at(first).data(), length).toString().toLower();
    return std::find(blockTags.begin(), blockTags.end(), QStringView(lower)) != blockTags.end();
}

} // namespace

// Expects the text between "<" and ">", without the signs themselves.
bool isHTMLBlockTag(QStringView tagContent)
{
    const core::GraphemeWalker walker(tagContent);
    return isBlockTagAt(walker, 0, walker.count());
}

// The caller must have seen the "&" at position; it is not checked here. None means that the "&"
// is ordinary text.
std::optional<DecodedEntity> decodeHTMLEntity(const core::GraphemeWalker &text, qsizetype position)
{
    if (position < 0 || position >= text.count())
        return std::nullopt;
    constexpr qsizetype maximumLookahead = 12;
    // With "&" at 5 the search covers 6 to 17, so at most 11 characters can stand before the
    // semicolon. The limit keeps a text full of lone "&" signs from being scanned to its end each
    // time.
    const qsizetype last = std::min(text.count() - 1, position + maximumLookahead);
    qsizetype semicolon = -1;
    for (qsizetype i = position + 1; i <= last; ++i) {
        if (isChar(text.at(i), u';')) {
            semicolon = i;
            break;
        }
    }
    // "&;" has no name and is no reference.
    if (semicolon < 0 || semicolon == position + 1)
        return std::nullopt;
    // The walker hands out views into one text, so the name runs on from its first character.
    const QStringView name(text.at(position + 1).data(), text.offset(semicolon) - text.offset(position + 1));
    std::optional<QString> replacement;
    if (name.startsWith(u'#'))
        replacement = decodeNumericReference(name.mid(1));
    else
        replacement = lookUpNamedReference(name);
    if (!replacement)
        return std::nullopt;
    // next is the cluster after the semicolon: in "a&lt;b" the "&" is at 1, the semicolon at 4 and
    // next is 5.
    return DecodedEntity {std::move(*replacement), semicolon + 1};
}

std::optional<DecodedEntity> decodeHTMLEntity(QStringView text, qsizetype position)
{
    // Walks the whole text for one reference; a caller that decodes several should keep one walker
    // and use the other overload.
    const core::GraphemeWalker walker(text);
    return decodeHTMLEntity(walker, position);
}

namespace {

// Collects an output text; runs of characters copied unchanged from the input are appended in
// one piece rather than character by character.
class RunWriter
{
public:
    RunWriter(QStringView input, const core::GraphemeWalker &walker) : m_input(input), m_walker(walker)
    {
        m_out.reserve(input.size());
    }

    // Copies character i of the input.
    void copy(qsizetype i)
    {
        // A run grows only while the next character starts where it ended. In "a<b>c" the "a" ends
        // at offset 1 and the "c" starts at 4, so they are written as two pieces.
        if (m_runStart >= 0 && m_runEnd != m_walker.offset(i))
            flush();
        if (m_runStart < 0)
            m_runStart = m_walker.offset(i);
        m_runEnd = m_walker.offset(i + 1);
    }
    template <class Text> void append(const Text &text)
    {
        // The pending run comes earlier in the text, so it has to be written before the new piece.
        flush();
        m_out += text;
    }
    QString &text()
    {
        // Without this flush the characters copied last would be missing from the result.
        flush();
        return m_out;
    }

private:
    void flush()
    {
        if (m_runStart < 0)
            return;
        m_out += m_input.mid(m_runStart, m_runEnd - m_runStart);
        m_runStart = -1;
    }

    // Must be the text the walker walks, since the walker's offsets are used to cut pieces from
    // it.
    QStringView m_input;
    const core::GraphemeWalker &m_walker;
    QString m_out;
    // -1 means that no run is pending; m_runEnd has a meaning only while this is 0 or more.
    qsizetype m_runStart = -1;
    qsizetype m_runEnd = 0;
};

} // namespace

QString plainTextFromHTML(QStringView html)
{
    if (html.isEmpty())
        return QString();
    const core::GraphemeWalker walker(html);
    TagCloser closer(walker);
    RunWriter out(html, walker);
    qsizetype i = 0;
    while (i < walker.count()) {
        const QStringView c = walker.at(i);
        if (isChar(c, u'<') && i + 1 < walker.count() && opensTag(walker.at(i + 1))) {
            if (const std::optional<qsizetype> close = closer.find(i)) {
                // The range excludes the ">", so the test sees only the tag's content.
                if (isBlockTagAt(walker, i + 1, *close))
                    out.append(QLatin1Char('\n'));
                i = *close + 1;
                continue;
            }
            // No ">" follows, so the "<" is text: "a <b" comes out unchanged.
            out.copy(i);
        } else if (isChar(c, u'&')) {
            if (std::optional<DecodedEntity> entity = decodeHTMLEntity(walker, i)) {
                out.append(entity->replacement);
                // Going on behind the reference keeps its result from being read as markup:
                // "&amp;lt;" gives "&lt;", and "&lt;b&gt;" gives the visible text "<b>".
                i = entity->next;
                continue;
            }
            out.copy(i);
        } else if (isLineBreak(c)) {
            out.append(QLatin1Char('\n'));
        } else {
            out.copy(i);
        }
        ++i;
    }
    // Runs after decoding, so the space from "&nbsp;" is collapsed like any other.
    return normalizeHTMLWhitespace(out.text());
}

// Reduces each run of white space to one space or at most two line feeds, and drops it at both
// ends: "a", two spaces, three line feeds, a space and "b" give "a", two line feeds and "b".
QString normalizeHTMLWhitespace(QStringView text)
{
    const core::GraphemeWalker walker(text);
    RunWriter out(text, walker);
    bool wroteContent = false;
    int breaks = 0;
    bool pendingSpace = false;
    for (qsizetype i = 0; i < walker.count(); ++i) {
        const QStringView c = walker.at(i);
        if (isLineBreak(c)) {
            pendingSpace = false;
            // Breaks before the first content are dropped, and the cap of two leaves at most one
            // blank line between paragraphs.
            if (wroteContent && breaks < 2) {
                out.append(QLatin1Char('\n'));
                ++breaks;
            }
        } else if (isWhiteSpace(c)) {
            pendingSpace = true;
        } else {
            // A space is written only when content follows it on the same line, so spaces at the
            // ends and beside a line break never reach the output.
            if (pendingSpace && wroteContent && breaks == 0)
                out.append(QLatin1Char(' '));
            pendingSpace = false;
            out.copy(i);
            wroteContent = true;
            breaks = 0;
        }
    }
    QString &result = out.text();
    // Line feeds are written as soon as they are met, so up to two can be left after the last
    // content.
    while (result.endsWith(QLatin1Char('\n')))
        result.chop(1);
    // result is a reference, so without std::move the text would be copied out rather than moved.
    return std::move(result);
}

} // namespace catalogue
