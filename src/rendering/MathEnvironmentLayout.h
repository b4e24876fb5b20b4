#pragma once

// How one environment lays out its grid of cells: column alignment, gaps, delimiters, cell style
// and row gap. Gaps are multiples of the environment font's size. A plain value made per
// environment occurrence.

#include <QString>

#include <functional>

namespace rendering::MathTypesetter {

struct EnvironmentLayout
{
    enum class Alignment { Left, Center, Right };

    // Column index (0 for the first) to its alignment.
    std::function<Alignment(int)> alignments;
    // Column index j (1 or more) to the gap put before column j.
    std::function<qreal(int)> columnGap;
    QString left;
    QString right;
    bool cellsAreDisplay = false;
    qreal rowGap = 0.35;
};

} // namespace rendering::MathTypesetter
