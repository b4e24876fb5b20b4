/*
 * Computes how the desk is divided between text and handwriting from a stored share, and supplies
 * titles, symbols and lookups for modes, layouts and presets. A share is first limited and then
 * snapped to the middle; percent labels, preset check and pane widths all start from that
 * effective share, so they agree with one another. Drags and keyboard steps return a new share,
 * already limited and snapped, for the caller to store.
 */
#include "notes/NoteSplit.h"

#include <QCoreApplication>

#include <cmath>

namespace notes::split {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("notes::StudyNoteEditor", text);
}

// 0.48 becomes 0.5, while 0.53 stays as it is.
double snapped(double value)
{
    return std::abs(value - 0.5) <= 0.025 ? 0.5 : value;
}

int roundedPercent(double share)
{
    return int(std::round(share * 100)); // std::round rounds halves away from zero
}

} // namespace

QList<NoteMode> allModes()
{
    return {NoteMode::Text, NoteMode::Ink};
}

QList<DeskLayout> allDeskLayouts()
{
    return {DeskLayout::Split, DeskLayout::Text, DeskLayout::Handwriting};
}

// Ordered by rising text share in steps of 0.1. splitWidthLabel derives its text percentage from
// the position, so reordering the list changes the labels.
QList<SplitWidth> allSplitWidths()
{
    return {SplitWidth::HandwritingExtraWide, SplitWidth::HandwritingWide, SplitWidth::Equal, SplitWidth::TextWide,
        SplitWidth::TextExtraWide};
}

QString modeTitle(NoteMode mode)
{
    return mode == NoteMode::Text ? tr("Text") : tr("Handwriting");
}

QString modeSymbol(NoteMode mode)
{
    return mode == NoteMode::Text ? QStringLiteral("text.alignleft") : QStringLiteral("pencil.tip.crop.circle");
}

// Compares with fixed English words, not with modeTitle, whose result depends on the translation.
// Ink is known here as "Handwriting".
std::optional<NoteMode> modeFromRaw(const QString &raw)
{
    if (raw == QLatin1String("Text"))
        return NoteMode::Text;
    if (raw == QLatin1String("Handwriting"))
        return NoteMode::Ink;
    return std::nullopt;
}

QString deskLayoutTitle(DeskLayout layout)
{
    switch (layout) {
    case DeskLayout::Split:
        return tr("Split");
    case DeskLayout::Text:
        return tr("Text");
    case DeskLayout::Handwriting:
        return tr("Handwriting");
    }
    return {};
}

QString deskLayoutSymbol(DeskLayout layout)
{
    switch (layout) {
    case DeskLayout::Split:
        return QStringLiteral("rectangle.split.2x1");
    case DeskLayout::Text:
        return QStringLiteral("text.alignleft");
    case DeskLayout::Handwriting:
        return QStringLiteral("pencil.tip.crop.circle");
    }
    return {};
}

std::optional<DeskLayout> deskLayoutFromRaw(const QString &raw)
{
    if (raw == QLatin1String("Split"))
        return DeskLayout::Split;
    if (raw == QLatin1String("Text"))
        return DeskLayout::Text;
    if (raw == QLatin1String("Handwriting"))
        return DeskLayout::Handwriting;
    return std::nullopt;
}

double rawValue(SplitWidth width)
{
    switch (width) {
    case SplitWidth::HandwritingExtraWide:
        return 0.3;
    case SplitWidth::HandwritingWide:
        return 0.4;
    case SplitWidth::Equal:
        return 0.5;
    case SplitWidth::TextWide:
        return 0.6;
    case SplitWidth::TextExtraWide:
        return 0.7;
    }
    return 0.5;
}

// Exact comparison: 0.3 finds a preset, but a computed 0.1 + 0.2 differs in its last bits and
// finds none.
std::optional<SplitWidth> splitWidthFromRaw(double raw)
{
    for (SplitWidth width : allSplitWidths()) {
        if (rawValue(width) == raw)
            return width;
    }
    return std::nullopt;
}

QString splitWidthLabel(SplitWidth width)
{
    // TextWide stands at index 3, so text is 30 + 30 = 60 and handwriting 40.
    const int position = int(allSplitWidths().indexOf(width));
    const int text = 30 + 10 * position;
    const int handwriting = int((1 - rawValue(width)) * 100); // truncated, as the titles are built
    return tr("Text %1% / Handwriting %2%").arg(text).arg(handwriting);
}

double storedFraction(const QVariant &stored)
{
    if (!stored.isValid())
        return defaultFraction;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    // Only checks that the value is a number; 1.5 passes through and is limited at use.
    return ok && std::isfinite(value) ? value : defaultFraction;
}

double limitedFraction(double stored)
{
    // Has to come first: NaN fails both comparisons below and would be returned. Infinity also
    // becomes 0.4 rather than a limit.
    if (!std::isfinite(stored))
        stored = defaultFraction;
    if (stored <= 0.2)
        return 0.2;
    if (stored > 0.8)
        return 0.8;
    return stored;
}

double effectiveFraction(double stored)
{
    return snapped(limitedFraction(stored));
}

bool isEven(double effective)
{
    return std::abs(effective - 0.5) <= 0.025;
}

int textPercent(double stored)
{
    const double share = effectiveFraction(stored);
    return isEven(share) ? 50 : roundedPercent(share);
}

int handwritingPercent(double stored)
{
    const double share = effectiveFraction(stored);
    return isEven(share) ? 50 : roundedPercent(1 - share);
}

QString splitSummary(double stored)
{
    return QStringLiteral("%1 / %2").arg(textPercent(stored)).arg(handwritingPercent(stored));
}

QString splitAccessibilityValue(double stored)
{
    return tr("Text %1 percent, handwriting %2 percent").arg(textPercent(stored)).arg(handwritingPercent(stored));
}

bool presetMatches(SplitWidth width, double stored)
{
    // 0.395 matches the 0.4 preset and 0.42 matches none; 0.48 snaps first and so matches Equal.
    return std::abs(effectiveFraction(stored) - rawValue(width)) < 0.01;
}

double draggedFraction(double x, double deskWidth)
{
    double divisor = deskWidth - handleWidth;
    // Written as a negation so that NaN is caught along with widths too small to divide by.
    if (!(divisor >= 1))
        divisor = 1;
    // x is taken as the middle of the handle, hence half its width comes off: in a desk 1024 wide,
    // x = 412 gives 400 / 1000 = 0.4.
    double share = (x - handleWidth * 0.5) / divisor;
    if (!std::isfinite(share))
        share = 0.5;
    if (share < 0.2)
        share = 0.2;
    if (share > 0.8)
        share = 0.8;
    return snapped(share);
}

double adjustedFraction(double stored, SplitStep step)
{
    // Steps from the limited share, not the snapped one. Anything counted as even jumps to 0.55 or
    // 0.45, clear of the snapping range; elsewhere 0.46 plus a step is 0.51, which lands on 0.5,
    // and 0.78 stops at 0.8.
    const double current = limitedFraction(stored);
    double next = 0;
    if (isEven(current))
        next = step == SplitStep::Increment ? 0.55 : 0.45;
    else
        next = std::max(0.2, step == SplitStep::Increment ? current + 0.05 : current - 0.05);
    return snapped(std::min(next, 0.8));
}

PaneWidths paneWidths(double stored, double deskWidth)
{
    double available = deskWidth - handleWidth;
    if (!(available >= 0))
        available = 0;
    const double text = effectiveFraction(stored) * available;
    // Handwriting gets the remainder, so the panes fill the space beside the handle: 1024 wide at
    // 0.4 gives 400 and 600.
    return {text, available - text};
}

} // namespace notes::split
