#pragma once

// Rendered asset images: a bundled image (":/images/<asset>.svg" or ".png") scaled to fit a box,
// drawn once per asset and box and kept in a process-wide cache that is never emptied.
//
// Thread: GUI thread.

#include <QImage>
#include <QString>

#include <optional>

namespace ui {

// "<asset>-<width>x<height>", each number in its shortest round-trip decimal form with at least
// one digit after the point: ("VarnelMark", 44, 34) -> "VarnelMark-44.0x34.0".
QString renderedAssetCacheKey(const QString &asset, double boxWidth, double boxHeight);

// The asset fitted into the box (scale min(box/size), output size rounded), or none when the
// asset is missing or has no positive size. The image carries a device pixel ratio of at least 2,
// so its logical size is the fitted size.
std::optional<QImage> renderedAssetImage(const QString &asset, double boxWidth, double boxHeight);

// How many images renderedAssetImage has drawn in this process (cache hits draw nothing).
int renderedAssetDrawCount();

} // namespace ui
