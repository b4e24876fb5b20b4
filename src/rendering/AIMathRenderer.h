#pragma once

// The formulas of AI answers rendered into RichText: cachedInline() for a run of answer text with
// inline Markdown and formulas, cachedDisplay() for one display formula. Results are kept in one
// cache for the run of the program, bounded in bytes (least recently used entries go first); the
// key holds every input that changes the drawing (font, colour, appearance, pixel ratio and text),
// so redraws reuse typeset formulas and a change to dark typesets them again under other keys.
//
// Untrusted text: a run holding more than kMaxFormulasPerText formulas, or whose formula images
// together would pass kMaxTextPixels, shows the rest of its formulas as their source; each formula
// keeps the typesetter's own caps.
//
// Thread: GUI thread (the cache is not shared between threads).

#include "rendering/RichText.h"

#include <QColor>
#include <QFont>
#include <QSizeF>

#include <optional>

namespace rendering::AIMath {

enum class Appearance { Light, Dark };

inline constexpr qsizetype kMaxFormulasPerText = 1000;
inline constexpr qreal kMaxTextPixels = 48.0 * 1024 * 1024;
inline constexpr qsizetype kCacheBytes = 96 * 1024 * 1024;

struct Style
{
    QFont font;
    QColor color;
    Appearance appearance = Appearance::Light;
    qreal pixelRatio = 1;
};

RichText cachedInline(const QString &text, const Style &style);
RichText cachedDisplay(const QString &source, const Style &style);
// The display formula without the cache: typeset in display style, coloured.
RichText renderDisplay(const QString &source, const Style &style);
// Builds the styled text of a run with formulas (no cache).
RichText renderInline(const QString &text, const Style &style);

struct Measure
{
    QSizeF size; // whole pixels
    qreal firstBaseline = 0;
};
// Lays the text out at `width` (unbounded when none) and measures it.
Measure measure(const RichText &text, const QFont &font, std::optional<qreal> width = std::nullopt);

// The cache's state, for tests and benchmarks.
qsizetype cacheBytes();
void clearCache();
// Sets the cache's bound in bytes (kCacheBytes unless changed); entries past it are evicted.
void setCacheLimit(qsizetype bytes);

} // namespace rendering::AIMath
