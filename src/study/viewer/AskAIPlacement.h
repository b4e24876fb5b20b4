#pragma once

// Where the Ask-AI panel goes for a viewer width: beside the study surface from 900 points, at
// 0.34 of the width kept within 360..440 points; in a sheet over it below 900 (or before the
// width is known as a number).

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace study::askai {

inline constexpr double kSidePanelThreshold = 900;

inline bool usesSidePanel(double viewerWidth)
{
    return std::isfinite(viewerWidth) && viewerWidth >= kSidePanelThreshold;
}

inline double sidePanelWidth(double viewerWidth)
{
    return std::min(std::max(0.34 * viewerWidth, 360.0), 440.0);
}

} // namespace study::askai
