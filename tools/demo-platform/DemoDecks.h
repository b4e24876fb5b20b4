#pragma once

// The demo's study material, made on request so that nothing large is kept in the repository:
// a lecture deck of many pages with a text layer, formulas (Greek letters, integrals, sums, powers
// and fractions) and figures (plots, bar charts, diagrams), and a scanned deck whose pages are
// images only (no text layer, as a scanner makes them). Both are deterministic for an id.
//
// Thread: any; no shared state.

#include <QByteArray>

namespace demo {

inline constexpr int lectureDeckPages = 60;
inline constexpr int scannedDeckPages = 6;

QByteArray demoLectureDeck(qint64 id, int pageCount = lectureDeckPages);
QByteArray demoScannedDeck(qint64 id, int pageCount = scannedDeckPages);

} // namespace demo
