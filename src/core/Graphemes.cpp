#include "Graphemes.h"

#include <QTextBoundaryFinder>

namespace core {

std::vector<qsizetype> graphemeBoundaries(QStringView text)
{
    std::vector<qsizetype> bounds;
    bounds.reserve(size_t(text.size()) + 1);
    bounds.push_back(0);
    if (text.isEmpty())
        return bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype position = 0;
    while ((position = finder.toNextBoundary()) != -1) {
        bounds.push_back(position);
        if (position >= text.size())
            break;
    }
    if (bounds.back() != text.size())
        bounds.push_back(text.size());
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
