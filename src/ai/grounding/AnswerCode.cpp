#include "ai/grounding/AnswerCode.h"

#include <QHash>

#include <vector>

namespace ai::grounding {

namespace {

bool isFenceBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r';
}

QStringView fenceTrimmed(QStringView line)
{
    qsizetype begin = 0;
    while (begin < line.size() && isFenceBlank(line[begin]))
        ++begin;
    return line.mid(begin);
}

struct AnswerLine
{
    qsizetype start;
    qsizetype end; // before the line feed
};

std::vector<AnswerLine> answerLines(QStringView text)
{
    std::vector<AnswerLine> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype feed = text.indexOf(u'\n', start);
        if (feed < 0) {
            lines.push_back({start, text.size()});
            return lines;
        }
        lines.push_back({start, feed});
        start = feed + 1;
    }
}

bool opensFence(QStringView text, const AnswerLine &line)
{
    return fenceTrimmed(text.mid(line.start, line.end - line.start)).startsWith(u"```");
}

// The inline code spans of one paragraph, [start, end) of `text`. Backtick runs are paired in
// order: an opening run closes at the next run of exactly its length; an unpaired run is text.
void inlineSpans(QStringView text, qsizetype start, qsizetype end, QList<TextSpan> &spans)
{
    struct Run
    {
        qsizetype start;
        qsizetype length;
    };
    std::vector<Run> runs;
    for (qsizetype i = start; i < end;) {
        if (text[i] != u'`') {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < end && text[j] == u'`')
            ++j;
        runs.push_back({i, j - i});
        i = j;
    }
    if (runs.size() < 2)
        return;
    // For each run length, the indices of the runs of that length, and how far each list is used.
    QHash<qsizetype, std::vector<size_t>> byLength;
    for (size_t r = 0; r < runs.size(); ++r)
        byLength[runs[r].length].push_back(r);
    QHash<qsizetype, size_t> used;
    for (size_t r = 0; r < runs.size();) {
        const std::vector<size_t> &same = byLength[runs[r].length];
        size_t &next = used[runs[r].length];
        while (next < same.size() && same[next] <= r)
            ++next;
        if (next == same.size()) {
            ++r;
            continue;
        }
        const size_t closer = same[next];
        spans.append({runs[r].start, runs[closer].start + runs[closer].length});
        r = closer + 1;
    }
}

// Paragraphs end at blank lines; code spans never cross them.
void inlineSpansOfStretch(
    QStringView text, const std::vector<AnswerLine> &lines, size_t first, size_t last, QList<TextSpan> &spans)
{
    size_t paragraph = first;
    for (size_t l = first; l <= last; ++l) {
        const bool blank = fenceTrimmed(text.mid(lines[l].start, lines[l].end - lines[l].start)).isEmpty();
        if (blank) {
            if (l > paragraph)
                inlineSpans(text, lines[paragraph].start, lines[l - 1].end, spans);
            paragraph = l + 1;
        }
    }
    if (paragraph <= last)
        inlineSpans(text, lines[paragraph].start, lines[last].end, spans);
}

} // namespace

QList<TextSpan> codeSpans(QStringView text)
{
    QList<TextSpan> spans;
    if (!text.contains(u'`'))
        return spans;
    const std::vector<AnswerLine> lines = answerLines(text);
    size_t stretch = 0; // first line not yet looked at for inline code
    size_t l = 0;
    while (l < lines.size()) {
        if (!opensFence(text, lines[l])) {
            ++l;
            continue;
        }
        size_t close = l + 1;
        while (close < lines.size() && !opensFence(text, lines[close]))
            ++close;
        if (close == lines.size())
            break; // left open: the renderer shows the rest as text
        if (l > stretch)
            inlineSpansOfStretch(text, lines, stretch, l - 1, spans);
        // The fence ends after the closing backticks; words behind them are text again.
        const QStringView closing = text.mid(lines[close].start, lines[close].end - lines[close].start);
        qsizetype after = lines[close].start + (closing.size() - fenceTrimmed(closing).size());
        while (after < lines[close].end && text[after] == u'`')
            ++after;
        spans.append({lines[l].start, after});
        stretch = close + 1;
        l = close + 1;
    }
    if (stretch < lines.size())
        inlineSpansOfStretch(text, lines, stretch, lines.size() - 1, spans);
    return spans;
}

bool CodeCursor::inCode(qsizetype offset)
{
    while (m_index < m_spans.size() && m_spans[m_index].end <= offset)
        ++m_index;
    return m_index < m_spans.size() && m_spans[m_index].start <= offset;
}

} // namespace ai::grounding
