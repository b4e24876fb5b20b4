#pragma once

// The one table from the system symbol names the screens use (`house.fill`, `doc.fill`, ...) to
// the bundled SVG icons, and the tinted rendering of them.
//
// Thread: GUI thread (rendering keeps a small cache of drawn images).

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

namespace ui {

// ":/icons/..." for a known symbol name; empty for an unknown one.
QString symbolResourcePath(const QString &symbolName);
QStringList knownSymbolNames();

// The symbol drawn in `color`, fitted (aspect kept, centred) into a square of `points` logical
// pixels, at the given device pixel ratio. An unknown name gives a null image.
QImage symbolImage(const QString &symbolName, int points, const QColor &color, qreal devicePixelRatio = 1.0);

} // namespace ui
