#pragma once

// The note desk's layout values and the arithmetic of its split: which pane the narrow workspace
// shows (NoteMode), what the desk shows (DeskLayout), the five preset splits (SplitWidth) and the
// rules that turn the stored share of the text pane into the laid-out share, the labels and the
// new value after a drag, a preset, a double click or a keyboard step.
//
// The stored share lives under the settings key splitFractionKey; reading never writes it back, so
// a stored value outside 0.2...0.8 stays stored and is corrected at each use. A value that is not a
// finite number reads as the default 0.4.
//
// Thread: any. Pure functions.

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace notes {

enum class NoteMode {
    Text,
    Ink,
};

enum class DeskLayout {
    Split,
    Text,
    Handwriting,
};

enum class SplitWidth {
    HandwritingExtraWide,
    HandwritingWide,
    Equal,
    TextWide,
    TextExtraWide,
};

enum class SplitStep {
    Increment,
    Decrement,
};

namespace split {

inline const QString splitFractionKey = QStringLiteral("studyNoteTextSplitFraction");
inline constexpr double defaultFraction = 0.4;
inline constexpr double handleWidth = 24;

QList<NoteMode> allModes();
QList<DeskLayout> allDeskLayouts();
QList<SplitWidth> allSplitWidths();

QString modeTitle(NoteMode mode); // "Text", "Handwriting"
QString modeSymbol(NoteMode mode);
std::optional<NoteMode> modeFromRaw(const QString &raw);
QString deskLayoutTitle(DeskLayout layout); // "Split", "Text", "Handwriting"
QString deskLayoutSymbol(DeskLayout layout);
std::optional<DeskLayout> deskLayoutFromRaw(const QString &raw);

double rawValue(SplitWidth width);
std::optional<SplitWidth> splitWidthFromRaw(double raw);
// "Text 40% / Handwriting 60%"
QString splitWidthLabel(SplitWidth width);

// The stored setting as a number: the default when absent, not a number or not finite.
double storedFraction(const QVariant &stored);
// Limited to 0.2...0.8 (step 1 of the effective share).
double limitedFraction(double stored);
// Limited, then exactly 0.5 within 0.025 of it.
double effectiveFraction(double stored);
bool isEven(double effective);

// Percent texts: 50 when even, else the share (or its rest) x 100 rounded half away from zero.
int textPercent(double stored);
int handwritingPercent(double stored);
// "40 / 60"
QString splitSummary(double stored);
// "Text 40 percent, handwriting 60 percent"
QString splitAccessibilityValue(double stored);
// Whether the preset carries the checkmark: the effective share within 0.01 of its raw value.
bool presetMatches(SplitWidth width, double stored);

// The share stored by a drag at x in a desk W wide (handle 24 wide).
double draggedFraction(double x, double deskWidth);
// The share stored by a keyboard or assistive step.
double adjustedFraction(double stored, SplitStep step);

// Widths of the text and handwriting panes in a desk W wide.
struct PaneWidths
{
    double text = 0;
    double handwriting = 0;
};
PaneWidths paneWidths(double stored, double deskWidth);

} // namespace split

} // namespace notes
