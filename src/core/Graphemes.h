#pragma once

// User-perceived characters (extended grapheme clusters). QString::size() counts UTF-16 units;
// wherever a rule counts "characters", count these instead.

#include <QString>
#include <QStringView>

#include <vector>

namespace core {

// The UTF-16 offsets at which the clusters of `text` begin, followed by text.size().
// An empty text gives {0}.
std::vector<qsizetype> graphemeBoundaries(QStringView text);

qsizetype graphemeCount(QStringView text);

// The first `count` clusters of `text` (all of it when it has fewer).
QString graphemePrefix(QStringView text, qsizetype count);

// Walks the clusters of a text in order; the views point into the text, which must outlive them.
class GraphemeWalker
{
public:
    explicit GraphemeWalker(QStringView text);

    qsizetype count() const { return qsizetype(m_bounds.size()) - 1; }
    QStringView at(qsizetype index) const
    {
        return m_text.mid(m_bounds[size_t(index)], m_bounds[size_t(index) + 1] - m_bounds[size_t(index)]);
    }
    // UTF-16 offset of cluster `index` (count() gives the text's end).
    qsizetype offset(qsizetype index) const { return m_bounds[size_t(index)]; }

private:
    QStringView m_text;
    std::vector<qsizetype> m_bounds;
};

// The first Unicode scalar of a cluster (0 for an empty view).
char32_t firstScalar(QStringView cluster);

} // namespace core
