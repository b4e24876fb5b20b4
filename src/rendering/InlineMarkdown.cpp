/*
 * Renders inline Markdown into rich text one line at a time. Each line's outer white space is set
 * aside, its start is escaped where md4c would see a block, and the rest is parsed. The parser's
 * callbacks track the open spans and append formatted pieces to the output. Formula placeholders
 * travel through the parser as U+FFFC and are handed to the formula writer when their bytes come
 * back as text. As lines are parsed separately, emphasis opened on one line can't close on the
 * next.
 */
#include "rendering/InlineMarkdown.h"

#include <QFontDatabase>
#include <QHash>

#include <algorithm>
#include <md4c.h>
#include <vector>

namespace rendering::AIMarkdown {

namespace inlineDetail {

// Line ends are left out, so the trimming in `render` can't take them for ordinary spaces.
bool isLineSpace(QChar c)
{
    return c.isSpace() && c != u'\n' && c != u'\r';
}

// The test for a thematic break: "- - -" passes with three markers, "--" fails, and any other
// character rules it out.
bool onlyCharacterAndSpaces(QStringView line, QChar marker)
{
    int count = 0;
    for (QChar c : line) {
        if (c == marker)
            ++count;
        else if (c != u' ' && c != u'\t')
            return false;
    }
    return count >= 3;
}

// Where a backslash must go so that md4c reads the line's start as text, or -1.
qsizetype blockMarkerEscape(QStringView line)
{
    if (line.isEmpty())
        return -1;
    const QChar first = line[0];
    // A bullet needs a space, a tab or the line's end after it, so "-5" is not a list item.
    const bool spaceAfterFirst = line.size() == 1 || line[1] == u' ' || line[1] == u'\t';
    switch (first.unicode()) {
    case u'>':
        return 0;
    case u'-':
    case u'+':
    case u'*':
        // "---" has no space after the first dash but would become a rule, hence the second test.
        // "**bold**" fails both and keeps its emphasis.
        return spaceAfterFirst || onlyCharacterAndSpaces(line, first) ? 0 : -1;
    case u'_':
        return onlyCharacterAndSpaces(line, first) ? 0 : -1;
    case u'#': {
        qsizetype hashes = 0;
        while (hashes < line.size() && line[hashes] == u'#')
            ++hashes;
        // A heading takes one to six hashes and then a space, a tab or the end. "#tag" and a run
        // of seven are already plain text.
        const bool heading = hashes <= 6 && (hashes == line.size() || line[hashes] == u' ' || line[hashes] == u'\t');
        return heading ? 0 : -1;
    }
    case u'`':
    case u'~':
        return line.startsWith(QString(3, first)) ? 0 : -1;
    case u'[': {
        // A link reference definition would swallow the line.
        const qsizetype close = line.indexOf(u']');
        // `close > 1` asks for at least one character between the brackets, so "[a]: b" is escaped
        // and "[]: b" is not.
        return close > 1 && close + 1 < line.size() && line[close + 1] == u':' ? 0 : -1;
    }
    default:
        break;
    }
    // Ordered list markers have at most nine digits. The loop reads a tenth just to recognise a
    // number that is too long.
    qsizetype digits = 0;
    while (digits < line.size() && digits < 10 && line[digits] >= u'0' && line[digits] <= u'9')
        ++digits;
    if (digits == 0 || digits > 9 || digits >= line.size() || (line[digits] != u'.' && line[digits] != u')'))
        return -1;
    const bool spaceAfter = digits + 1 == line.size() || line[digits + 1] == u' ' || line[digits + 1] == u'\t';
    // The backslash goes before the punctuation, since one before a digit would not be an escape
    // and would show. "12. x" gives 2 and is parsed as "12\. x".
    return spaceAfter ? digits : -1;
}

// Takes the entity with its "&" and ";". A name outside the table is returned as written.
QString decodeEntity(QByteArrayView entity)
{
    static const QHash<QByteArray, QString> named {
        {"&amp;", QStringLiteral("&")},
        {"&lt;", QStringLiteral("<")},
        {"&gt;", QStringLiteral(">")},
        {"&quot;", QStringLiteral("\"")},
        {"&apos;", QStringLiteral("'")},
        {"&nbsp;", QStringLiteral("\u00A0")},
        {"&ndash;", QStringLiteral("\u2013")},
        {"&mdash;", QStringLiteral("\u2014")},
        {"&hellip;", QStringLiteral("\u2026")},
        {"&times;", QStringLiteral("\u00D7")},
        {"&deg;", QStringLiteral("\u00B0")},
        {"&copy;", QStringLiteral("\u00A9")},
    };
    const QByteArray key = entity.toByteArray();
    if (const auto found = named.constFind(key); found != named.constEnd())
        return *found;
    if (entity.size() > 3 && entity[1] == '#') {
        const bool hex = entity[2] == 'x' || entity[2] == 'X';
        bool ok = false;
        // Cuts away "&#" or "&#x" and the final ";". "&#65;" leaves "65" and "&#x41;" leaves "41",
        // and both give "A".
        const uint value = key.mid(hex ? 3 : 2, key.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
        // Zero, surrogates and values past the Unicode range are no characters, so they become the
        // replacement character.
        if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return QStringLiteral("\uFFFD");
        const char32_t scalar = value;
        return QString::fromUcs4(&scalar, 1);
    }
    return QString::fromUtf8(entity);
}

// The spans open at the current point of the parse. They are counters because spans nest: closing
// an inner emphasis must not end the outer one.
struct Span
{
    int emphasis = 0;
    int strong = 0;
    int code = 0;
    int strike = 0;
    int link = 0;
    QString href; // of the innermost openable link
};

// Keeps references to the output and the formula writer, which must outlive it. One instance is
// reused for all lines, and `renderCore` resets the parse state for each.
class LineRenderer
{
public:
    LineRenderer(RichText &output, const FormulaWriter &formula, const QFont &font, const QColor &color)
        : m_output(output), m_formula(formula), m_font(font), m_color(color)
    { }

    // One line: `placeholders` are UTF-16 offsets within `line`, `firstIndex` the number of the
    // line's first placeholder.
    void render(QStringView line, const std::vector<qsizetype> &placeholders, qsizetype firstIndex)
    {
        qsizetype begin = 0;
        qsizetype end = line.size();
        while (begin < end && isLineSpace(line[begin]))
            ++begin;
        while (end > begin && isLineSpace(line[end - 1]))
            --end;
        const QTextCharFormat plain = format();
        // White space at both ends is written here because md4c would drop it. A blank line goes
        // out entirely through this call and is never parsed.
        m_output.append(line.left(begin).toString(), plain);
        if (end > begin)
            renderCore(line.mid(begin, end - begin), begin, placeholders, firstIndex);
        m_output.append(line.mid(end).toString(), plain);
    }

private:
    void renderCore(
        QStringView core, qsizetype coreOffset, const std::vector<qsizetype> &placeholders, qsizetype firstIndex)
    {
        m_buffer.clear();
        m_placeholderBytes.clear();
        m_firstIndex = firstIndex;
        const qsizetype escape = blockMarkerEscape(core);
        qsizetype copied = 0;
        // Appends the UTF-16 text not yet copied, as UTF-8. Copying whole stretches rather than
        // single units keeps surrogate pairs together.
        const auto copyTo = [&](qsizetype to) {
            if (to > copied)
                m_buffer += core.mid(copied, to - copied).toUtf8();
            copied = std::max(copied, to);
        };
        size_t next = 0;
        for (qsizetype i = 0; i < core.size(); ++i) {
            // Comes before the placeholder test, so that a recorded byte position already includes
            // the inserted backslash.
            if (i == escape) {
                copyTo(i);
                m_buffer += '\\';
            }
            // Placeholders count from the start of the line and `i` from the start of the trimmed
            // core. With two leading spaces, a placeholder at 3 is met at `i` = 1.
            if (next < placeholders.size() && placeholders[next] == coreOffset + i) {
                copyTo(i);
                // Just these recorded positions are formulas. A U+FFFC that was already in the
                // text is not listed and stays an ordinary character.
                m_placeholderBytes.push_back(m_buffer.size());
                m_buffer += "\xEF\xBF\xBC"; // U+FFFC, whatever stands there in the text
                copied = i + 1;
                ++next;
            }
        }
        copyTo(core.size());

        MD_PARSER parser {};
        // With raw HTML turned off, tags arrive as ordinary text and are shown as written.
        parser.flags = MD_FLAG_NOHTML | MD_FLAG_STRIKETHROUGH | MD_FLAG_NOINDENTEDCODEBLOCKS;
        // Blocks add nothing to the output. Returning zero from a callback tells md4c to go on.
        parser.enter_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
        parser.leave_block = [](MD_BLOCKTYPE, void *, void *) { return 0; };
        parser.enter_span = [](MD_SPANTYPE type, void *detail, void *self) {
            static_cast<LineRenderer *>(self)->enterSpan(type, detail);
            return 0;
        };
        parser.leave_span = [](MD_SPANTYPE type, void *, void *self) {
            static_cast<LineRenderer *>(self)->leaveSpan(type);
            return 0;
        };
        parser.text = [](MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size, void *self) {
            static_cast<LineRenderer *>(self)->text(type, text, size);
            return 0;
        };
        m_span = {};
        m_links.clear();
        if (md_parse(m_buffer.constData(), MD_SIZE(m_buffer.size()), &parser, this) != 0) {
            // Out of memory inside the parser: the rest of the line as written.
            m_output.append(core.toString(), format());
        }
    }

    void enterSpan(MD_SPANTYPE type, void *detail)
    {
        switch (type) {
        case MD_SPAN_EM:
            ++m_span.emphasis;
            break;
        case MD_SPAN_STRONG:
            ++m_span.strong;
            break;
        case MD_SPAN_CODE:
            ++m_span.code;
            break;
        case MD_SPAN_DEL:
            ++m_span.strike;
            break;
        case MD_SPAN_A: {
            const auto *link = static_cast<const MD_SPAN_A_DETAIL *>(detail);
            const QString href = QString::fromUtf8(link->href.text, qsizetype(link->href.size));
            const std::optional<QUrl> url = openableLink(href);
            // The outer target is saved for every link, openable or not, so that `leaveSpan` can
            // restore exactly one per link.
            m_links.append(m_span.href);
            ++m_span.link;
            // A link that can't be opened sets no target of its own. Its text is still underlined
            // through the link count.
            if (url)
                m_span.href = url->toString(QUrl::FullyEncoded);
            break;
        }
        // Images land here, so their alternative text appears in the surrounding format.
        default:
            break;
        }
    }

    void leaveSpan(MD_SPANTYPE type)
    {
        switch (type) {
        case MD_SPAN_EM:
            --m_span.emphasis;
            break;
        case MD_SPAN_STRONG:
            --m_span.strong;
            break;
        case MD_SPAN_CODE:
            --m_span.code;
            break;
        case MD_SPAN_DEL:
            --m_span.strike;
            break;
        case MD_SPAN_A:
            --m_span.link;
            m_span.href = m_links.isEmpty() ? QString() : m_links.takeLast();
            break;
        default:
            break;
        }
    }

    // Builds the format from the spans open right now. Code takes precedence over emphasis and
    // strength, while strike-out and underline apply to code as well.
    QTextCharFormat format() const
    {
        QTextCharFormat format;
        QFont font = m_font;
        if (m_span.code > 0) {
            QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            mono.setFamilies(
                QStringList {mono.family(), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
            // `pixelSize()` is -1 for a font set in points, so the size is scaled in whichever
            // unit the font uses. At 16 pixels, code is set in 15.
            if (m_font.pixelSize() > 0)
                mono.setPixelSize(std::max(1, qRound(m_font.pixelSize() * 0.94)));
            else
                mono.setPointSizeF(m_font.pointSizeF() * 0.94);
            mono.setWeight(QFont::Normal);
            font = mono;
        } else {
            if (m_span.emphasis > 0)
                font.setItalic(true);
            if (m_span.strong > 0)
                font.setWeight(QFont::Bold);
        }
        format.setFont(font);
        format.setForeground(m_color);
        // Strike-out and underline must follow `setFont`, which writes the font's own values for
        // them into the format.
        if (m_span.strike > 0)
            format.setFontStrikeOut(true);
        if (m_span.link > 0) {
            format.setFontUnderline(true);
            // Without a target the text is underlined but is no anchor.
            if (!m_span.href.isEmpty()) {
                format.setAnchor(true);
                format.setAnchorHref(m_span.href);
            }
        }
        return format;
    }

    void text(MD_TEXTTYPE type, const MD_CHAR *text, MD_SIZE size)
    {
        const QTextCharFormat current = format();
        switch (type) {
        case MD_TEXT_NULLCHAR:
            m_output.append(QStringLiteral("\uFFFD"), current);
            return;
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR:
            m_output.append(QStringLiteral(" "), current);
            return;
        case MD_TEXT_ENTITY:
            m_output.append(decodeEntity(QByteArrayView(text, qsizetype(size))), current);
            return;
        default:
            break;
        }
        const char *base = m_buffer.constData();
        // Placeholders are recognised by the text's offset in `m_buffer`, so the buffer must not
        // change while md4c is running.
        qsizetype start = text - base;
        const qsizetype end = start + qsizetype(size);
        // Text from outside the buffer can't hold a placeholder and is appended as it is.
        if (start < 0 || end > m_buffer.size()) {
            m_output.append(QString::fromUtf8(text, qsizetype(size)), current);
            return;
        }
        // Alternates plain pieces and formulas. For "a", a placeholder and "b", the placeholder is
        // at byte 1: "a" is written, then the formula, and `start` moves to 4, where "b" follows.
        auto it = std::lower_bound(m_placeholderBytes.begin(), m_placeholderBytes.end(), start);
        while (it != m_placeholderBytes.end() && *it < end) {
            m_output.append(QString::fromUtf8(base + start, *it - start), current);
            // The position within the line plus the line's first index gives the formula's number
            // in the whole text. The current format goes along, so the writer knows the
            // surrounding style.
            m_formula(m_output, m_firstIndex + (it - m_placeholderBytes.begin()), current);
            start = *it + 3; // the placeholder is U+FFFC, three bytes
            ++it;
        }
        m_output.append(QString::fromUtf8(base + start, end - start), current);
    }

    RichText &m_output;
    const FormulaWriter &m_formula;
    QFont m_font;
    QColor m_color;
    QByteArray m_buffer;
    std::vector<qsizetype> m_placeholderBytes;
    qsizetype m_firstIndex = 0;
    Span m_span;
    QStringList m_links;
};

} // namespace inlineDetail

// `placeholders` must be in ascending order and lie on characters of a line, not on its line
// breaks. They are consumed by one index that moves forward with the lines.
void inlineText(RichText &output, const QString &text, const QList<qsizetype> &placeholders,
    const FormulaWriter &formula, const QFont &font, const QColor &color)
{
    inlineDetail::LineRenderer renderer(output, formula, font, color);
    qsizetype lineStart = 0;
    qsizetype next = 0;
    // The bound includes the text's size, so empty text and the empty line after a final break
    // pass through once and then leave at the `break`.
    while (lineStart <= text.size()) {
        // md4c ends a line at a carriage return too; both stay as written.
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && text[lineEnd] != u'\n' && text[lineEnd] != u'\r')
            ++lineEnd;
        std::vector<qsizetype> local;
        const qsizetype first = next;
        while (next < placeholders.size() && placeholders[next] < lineEnd) {
            // Made relative to the line: in "ab\ncd" a placeholder at 4 becomes 1, as its line
            // starts at 3.
            local.push_back(placeholders[next] - lineStart);
            ++next;
        }
        renderer.render(QStringView(text).mid(lineStart, lineEnd - lineStart), local, first);
        if (lineEnd >= text.size())
            break;
        QTextCharFormat plain;
        plain.setFont(font);
        plain.setForeground(color);
        // A carriage return followed by a newline counts as two breaks with an empty line between
        // them, which reproduces both characters.
        output.append(QString(text[lineEnd]), plain);
        lineStart = lineEnd + 1;
    }
}

RichText inlineText(const QString &text, const QFont &font, const QColor &color)
{
    RichText output;
    // There are no placeholders, so the empty formula writer is never called.
    inlineText(
        output, text, {}, [](RichText &, qsizetype, const QTextCharFormat &) {}, font, color);
    return output;
}

// Accepts absolute http and https addresses with a host. A relative target such as "notes.txt"
// parses as a URL but has no host, so it gives none.
std::optional<QUrl> openableLink(const QString &href)
{
    const QUrl url(href.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    return url;
}

} // namespace rendering::AIMarkdown
