/*
 * Cuts a text into lines and turns them into blocks in one forward walk. BlockParser::step
 * classifies a line by a fixed order of tests, then either buffers it as paragraph text or hands
 * it to a method that may consume further lines and returns the index to go on from. Finished
 * blocks go through add, which first flushes the buffered paragraph, so the list keeps the order
 * of the text. The prefix and row helpers look at one line and hold no state, while Block::id
 * derives a list identity from a block's kind and payload.
 */
#include "rendering/AIMarkdown.h"

#include "rendering/MathTypesetter.h"

#include <QHash>

namespace rendering::AIMarkdown {

namespace blockDetail {

// Spaces and tabs, and the other horizontal white space (Unicode space separators); line
// breaks, including a lone carriage return, stay.
bool isHorizontalSpace(QChar c)
{
    // A tab needs its own test because Unicode classes it as a control character, not as a space
    // separator.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Returns a view into the caller's characters, not a copy, so the result is valid only as long as
// the text behind the line is.
QStringView trimHorizontal(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && isHorizontalSpace(line[begin]))
        ++begin;
    while (end > begin && isHorizontalSpace(line[end - 1]))
        --end;
    return line.mid(begin, end - begin);
}

// "^#{1,6}\s+": the length of the match, or 0.
qsizetype headingPrefix(QStringView line, int &level)
{
    qsizetype hashes = 0;
    while (hashes < line.size() && line[hashes] == u'#')
        ++hashes;
    // The marker needs white space after it: "## Title" gives level 2 and length 3, while "##"
    // alone, "#tag" and seven hashes give 0 and leave the level untouched.
    if (hashes < 1 || hashes > 6 || hashes >= line.size() || !line[hashes].isSpace())
        return 0;
    qsizetype end = hashes;
    while (end < line.size() && line[end].isSpace())
        ++end;
    level = int(hashes);
    return end;
}

// "^([-*+•]|\d+[.)])\s+": the length of the match (0 for none) and the marker's length.
qsizetype bulletPrefix(QStringView line, qsizetype &markerLength)
{
    if (line.isEmpty())
        return 0;
    qsizetype end = 0;
    const QChar first = line[0];
    if (first == u'-' || first == u'*' || first == u'+' || first == QChar(0x2022)) {
        end = 1;
    } else {
        while (end < line.size() && line[end].isDigit())
            ++end;
        // Digits count as a marker only with "." or ")" behind them, so a line starting with "2024
        // was" stays text.
        if (end == 0 || end >= line.size() || (line[end] != u'.' && line[end] != u')'))
            return 0;
        ++end;
    }
    // Set before the white space test, so it can hold a length even when the result is 0; callers
    // use it only after a match. For "12) x" it is 3 and the result is 4.
    markerLength = end;
    if (end >= line.size() || !line[end].isSpace())
        return 0;
    while (end < line.size() && line[end].isSpace())
        ++end;
    return end;
}

// "^\|[\s:\-|]+\|$"
bool isSeparatorRow(QStringView line)
{
    if (line.size() < 3 || line.front() != u'|' || line.back() != u'|')
        return false;
    for (qsizetype i = 1; i + 1 < line.size(); ++i) {
        const QChar c = line[i];
        if (!c.isSpace() && c != u':' && c != u'-' && c != u'|')
            return false;
    }
    return true;
}

// Two leading spaces make one level, rounded down and capped at 3: five spaces give 2, eight give
// 3. Counting stops at the first other character, so a leading tab gives 0. It needs the untrimmed
// line.
int spaceIndent(QStringView line)
{
    qsizetype spaces = 0;
    while (spaces < line.size() && line[spaces] == u' ')
        ++spaces;
    return int(std::min<qsizetype>(spaces / 2, 3));
}

// Holds the state of one parse: the lines, the position passed through step, the paragraph lines
// not yet written and the finished blocks. run flushes at the end but does not reset the blocks,
// so an object serves one text.
class BlockParser
{
public:
    explicit BlockParser(const QString &text)
    {
        QString normalised = text;
        normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_text = normalised;
        // The lines are views into m_text, so that string must stay unchanged while the parser
        // works. Splitting only after the replacement keeps a carriage return from ending up at
        // the end of each line of a "\r\n" text.
        m_lines = QStringView(m_text).split(u'\n');
    }

    QList<Block> run()
    {
        qsizetype index = 0;
        // Ends because each path through step returns an index greater than the one it was given.
        while (index < m_lines.size())
            index = step(index);
        flush();
        return m_blocks;
    }

private:
    // Handles the line at `index`; returns the index of the next line to handle.
    qsizetype step(qsizetype index)
    {
        const QStringView line = m_lines[index];
        const QStringView trimmed = trimHorizontal(line);
        // Fences, formulas and environments are tested first because they may span lines whose
        // content would otherwise match the later rules, such as a "#" comment inside code.
        if (trimmed.startsWith(u"```"))
            return fence(index, trimmed);
        if (trimmed.startsWith(u"$$") || trimmed.startsWith(u"\\["))
            return displayFormula(index, trimmed);
        if (const QString name = environmentName(trimmed); !name.isEmpty())
            return environment(index, trimmed, name);
        if (trimmed.isEmpty()) {
            flush();
            return index + 1;
        }
        int level = 0;
        if (const qsizetype prefix = headingPrefix(trimmed, level)) {
            add(Block::heading(level, trimmed.mid(prefix).toString()));
            return index + 1;
        }
        if (trimmed.startsWith(u'>')) {
            add(Block::quote(trimmed.mid(1).trimmed().toString()));
            return index + 1;
        }
        if (trimmed.startsWith(u'|') && trimmed.endsWith(u'|'))
            return table(index, trimmed);
        qsizetype markerLength = 0;
        if (const qsizetype prefix = bulletPrefix(trimmed, markerLength)) {
            // The shown marker keeps a number as written, so "3. x" shows "3.", while "-", "*" and
            // "+" all become the same bullet sign. The indent comes from the untrimmed line, since
            // trimmed has lost its leading spaces.
            const QStringView marker = trimmed.left(markerLength).trimmed();
            const QString shown = marker.front().isDigit() ? marker.toString() : QStringLiteral("\u2022");
            add(Block::bullet(spaceIndent(line), shown, trimmed.mid(prefix).toString()));
            return index + 1;
        }
        // Plain lines only collect here; they become one paragraph when a blank line, another
        // block or the end of the text flushes them.
        m_buffer.append(trimmed.toString());
        return index + 1;
    }

    // Any later line starting with three backticks closes the fence, even if it is indented or has
    // words after it. The code lines are joined untrimmed, so their indentation survives.
    qsizetype fence(qsizetype index, QStringView trimmed)
    {
        const QString language = trimmed.mid(3).trimmed().toString();
        for (qsizetype next = index + 1; next < m_lines.size(); ++next) {
            const QStringView closing = trimHorizontal(m_lines[next]);
            if (!closing.startsWith(u"```"))
                continue;
            QStringList code;
            for (qsizetype i = index + 1; i < next; ++i)
                code.append(m_lines[i].toString());
            add(Block::code(language, code.join(u'\n')));
            // Words after the closing backticks are text, not part of the fence: they start the
            // paragraph that follows the code.
            qsizetype after = 0;
            while (after < closing.size() && closing[after] == u'`')
                ++after;
            bufferIfAny(closing.mid(after));
            return next + 1;
        }
        return rawRest(index, m_lines[index].toString());
    }

    // Looks for the closer on the opening line first, then line by line. "$$x$$ so" gives a
    // formula "x" and buffers "so" for the next paragraph. Both closers are two characters long,
    // which is why 2 is skipped after a match.
    qsizetype displayFormula(qsizetype index, QStringView trimmed)
    {
        const bool dollars = trimmed.startsWith(u"$$");
        const QString closer = dollars ? QStringLiteral("$$") : QStringLiteral("\\]");
        const QStringView rest = trimmed.mid(2);
        if (const qsizetype at = rest.indexOf(closer); at >= 0) {
            add(Block::math(rest.left(at).trimmed().toString()));
            bufferIfAny(rest.mid(at + 2));
            return index + 1;
        }
        QString source = rest.toString();
        for (qsizetype next = index + 1; next < m_lines.size(); ++next) {
            const QStringView line = m_lines[next];
            if (const qsizetype at = line.indexOf(closer); at >= 0) {
                source += u'\n' + line.left(at);
                add(Block::math(source.trimmed()));
                bufferIfAny(line.mid(at + 2));
                return next + 1;
            }
            source += u'\n' + line;
        }
        flush();
        // The opener was cut off when source was started, so it is put back here to show the
        // unclosed text as written.
        add(Block::paragraph(trimmed.left(2) + source));
        return m_lines.size();
    }

    // Gives an empty name for an environment the typesetter does not support, which lets step
    // treat the line by its later rules. The 7 is the length of "\begin{".
    static QString environmentName(QStringView trimmed)
    {
        if (!trimmed.startsWith(u"\\begin{"))
            return {};
        const qsizetype close = trimmed.indexOf(u'}', 7);
        if (close < 0)
            return {};
        const QString name = trimmed.mid(7, close - 7).toString();
        return MathTypesetter::isSupportedEnvironment(name) ? name : QString();
    }

    qsizetype environment(qsizetype index, QStringView trimmed, const QString &name)
    {
        QStringList collected {trimmed.toString()};
        // Depth counts only environments of this name, so an inner one of the same name does not
        // end the block early. With begin, begin, end, end on four lines it runs 1, 2, 1, 0 and
        // all four are collected; when the first line closes itself the loop does not run.
        int depth = environmentDepth(trimmed, name);
        qsizetype next = index + 1;
        while (depth >= 1 && next < m_lines.size()) {
            collected.append(m_lines[next].toString());
            depth += environmentDepth(m_lines[next], name);
            ++next;
        }
        if (depth >= 1) {
            flush();
            add(Block::paragraph(collected.join(u'\n')));
            return m_lines.size();
        }
        add(Block::math(collected.join(u'\n').trimmed()));
        return next;
    }

    // Only the first line must have a "|" at both ends; later rows need just the leading one. The
    // first line without it ends the table and is left for step. Separator rows are consumed but
    // add no row.
    qsizetype table(qsizetype index, QStringView trimmed)
    {
        QList<QStringList> rows {tableCells(trimmed)};
        qsizetype next = index + 1;
        for (; next < m_lines.size(); ++next) {
            const QStringView row = trimHorizontal(m_lines[next]);
            if (!row.startsWith(u'|'))
                break;
            if (!isSeparatorRow(row))
                rows.append(tableCells(row));
        }
        add(Block::table(rows));
        return next;
    }

    // An unclosed block: the rest of the answer as one raw paragraph, from `first` on.
    qsizetype rawRest(qsizetype index, const QString &first)
    {
        QStringList rest {first};
        for (qsizetype i = index + 1; i < m_lines.size(); ++i)
            rest.append(m_lines[i].toString());
        flush();
        add(Block::paragraph(rest.join(u'\n')));
        return m_lines.size();
    }

    // Takes what follows a closer on the same line and skips it when blank, so that no empty piece
    // adds a stray space to the paragraph.
    void bufferIfAny(QStringView text)
    {
        const QStringView trimmed = text.trimmed();
        if (!trimmed.isEmpty())
            m_buffer.append(trimmed.toString());
    }

    // Flushing first puts the paragraph before the block that interrupted it.
    void add(const Block &block)
    {
        flush();
        m_blocks.append(block);
    }

    // Joins the buffered lines with one space, so a line break inside a paragraph does not
    // survive. Calling it with an empty buffer does nothing.
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        const QString text = m_buffer.join(u' ').trimmed();
        m_buffer.clear();
        if (!text.isEmpty())
            m_blocks.append(Block::paragraph(text));
    }

    QString m_text;
    QList<QStringView> m_lines;
    QStringList m_buffer;
    QList<Block> m_blocks;
};

} // namespace blockDetail

QList<Block> parse(const QString &text)
{
    return blockDetail::BlockParser(text).run();
}

// Can be negative when a line closes more than it opens. The brace belongs to the search text, so
// the name "align" does not match "\begin{aligned}".
int environmentDepth(QStringView line, const QString &name)
{
    const QString open = QStringLiteral("\\begin{") + name + u'}';
    const QString close = QStringLiteral("\\end{") + name + u'}';
    return int(line.count(open) - line.count(close));
}

QStringList tableCells(QStringView trimmedLine)
{
    QStringView inner = trimmedLine;
    while (!inner.isEmpty() && inner.front() == u'|')
        inner = inner.mid(1);
    while (!inner.isEmpty() && inner.back() == u'|')
        inner.chop(1);
    QStringList cells;
    // Empty cells between two bars are kept: "|a||b|" gives "a", "" and "b".
    for (QStringView cell : inner.split(u'|'))
        cells.append(cell.trimmed().toString());
    return cells;
}

bool beginsEnvironment(const QString &source)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype begin = source.indexOf(QLatin1StringView("\\begin{"), from);
        if (begin < 0)
            return true;
        const qsizetype nameStart = begin + 7;
        const qsizetype close = source.indexOf(u'}', nameStart);
        if (close < 0)
            return false;
        QString name = source.mid(nameStart, close - nameStart);
        if (close + 1 < source.size() && source[close + 1] == u'*')
            name += u'*';
        if (!MathTypesetter::isSupportedEnvironment(name))
            return false;
        from = close + 1;
    }
}

// The leading letter keeps blocks of different kinds with the same text apart, and a bullet also
// includes its indent and marker, so equal texts under "1." and "2." differ.
QString Block::id() const
{
    switch (kind) {
    case Kind::Heading:
        return u'h' + QString::number(level) + text;
    case Kind::Bullet:
        return u'b' + QString::number(level) + marker + QString::number(qHash(text));
    case Kind::Paragraph:
        return u'p' + QString::number(qHash(text));
    case Kind::Code:
        return u'c' + QString::number(qHash(text));
    case Kind::Math:
        return u'm' + QString::number(qHash(text));
    case Kind::Quote:
        return u'q' + QString::number(qHash(text));
    case Kind::Table: {
        QString description;
        // The separator character between cells and the brackets around rows keep the cell borders
        // in the hash input, so the rows "ab", "c" and "a", "bc" are described differently.
        for (const QStringList &row : rows)
            description += u'[' + row.join(QChar(0x1F)) + u']';
        return u't' + QString::number(qHash(description));
    }
    }
    return {};
}

} // namespace rendering::AIMarkdown
