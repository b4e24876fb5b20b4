#include "Graphemes.h"

#include <QTextBoundaryFinder>

namespace core {

namespace {

void appendFinderBoundaries(QStringView text, qsizetype base, std::vector<qsizetype> &bounds)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype position = 0;
    while ((position = finder.toNextBoundary()) != -1 && position <= text.size()) {
        if (position > 0)
            bounds.push_back(base + position);
        if (position == text.size())
            break;
    }
    if (bounds.back() != base + text.size())
        bounds.push_back(base + text.size());
}

// Between two ASCII characters there is always a cluster boundary (except inside CR LF), and such a
// boundary resets every rule that looks back (regional-indicator pairs, emoji sequences). Most
// catalogue text is ASCII, so only the stretches around other characters go through the ICU-backed
// finder.
bool isCertainBoundary(QStringView text, qsizetype p)
{
    const char16_t before = text[p - 1].unicode();
    const char16_t after = text[p].unicode();
    return before < 0x80 && after < 0x80 && !(before == u'\r' && after == u'\n');
}

} // namespace

std::vector<qsizetype> graphemeBoundaries(QStringView text)
{
    std::vector<qsizetype> bounds;
    bounds.reserve(size_t(text.size()) + 1);
    bounds.push_back(0);
    qsizetype segmentStart = 0;
    bool segmentIsAscii = true;
    for (qsizetype p = 0; p < text.size(); ++p) {
        if (p > segmentStart && isCertainBoundary(text, p)) {
            if (segmentIsAscii)
                bounds.push_back(p); // one character, or CR LF
            else
                appendFinderBoundaries(text.mid(segmentStart, p - segmentStart), segmentStart, bounds);
            segmentStart = p;
            segmentIsAscii = true;
        }
        if (text[p].unicode() >= 0x80)
            segmentIsAscii = false;
    }
    if (segmentStart < text.size()) {
        if (segmentIsAscii)
            bounds.push_back(text.size());
        else
            appendFinderBoundaries(text.mid(segmentStart), segmentStart, bounds);
    }
    return bounds;
}

qsizetype graphemeCount(QStringView text)
{
    return qsizetype(graphemeBoundaries(text).size()) - 1;
}

QString graphemePrefix(QStringView text, qsizetype count)
{
    const std::vector<qsizetype> bounds = graphemeBoundaries(text);
    const qsizetype clusters = qsizetype(bounds.size()) - 1;
    if (count >= clusters)
        return text.toString();
    return text.left(bounds[size_t(count)]).toString();
}

GraphemeWalker::GraphemeWalker(QStringView text) : m_text(text), m_bounds(graphemeBoundaries(text)) {}

char32_t firstScalar(QStringView cluster)
{
    if (cluster.isEmpty())
        return 0;
    const QChar high = cluster[0];
    if (high.isHighSurrogate() && cluster.size() > 1 && cluster[1].isLowSurrogate())
        return QChar::surrogateToUcs4(high, cluster[1]);
    return high.unicode();
}

} // namespace core
