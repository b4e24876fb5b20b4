// The desk's split arithmetic: the effective share, the drag, the keyboard steps, the labels.

#include "notes/NoteSplit.h"

#include <gtest/gtest.h>

#include <limits>

using namespace notes;
using namespace notes::split;

TEST(NoteSplit, EffectiveShareLimitsAndSnaps)
{
    // Shares are limited to 0.2 to 0.8, and values close to the middle snap to 0.5: 0.52 does,
    // 0.53 no longer does. For 0.625 the halves 62.5 and 37.5 both round up, giving 63 and 38.
    const struct
    {
        double stored;
        double effective;
        const char *summary;
    } cases[] = {
        {0.4, 0.4, "40 / 60"}, {0.1, 0.2, "20 / 80"}, {0.2, 0.2, "20 / 80"}, {0.95, 0.8, "80 / 20"},
        {0.52, 0.5, "50 / 50"}, {0.53, 0.53, "53 / 47"},
        {0.625, 0.625, "63 / 38"}, // rounded separately: the sum may be 101
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(effectiveFraction(c.stored), c.effective) << c.stored;
        // The summary takes the stored value but describes the effective one: 0.1 reads "20 / 80".
        EXPECT_EQ(splitSummary(c.stored).toStdString(), c.summary) << c.stored;
    }
    EXPECT_EQ(splitAccessibilityValue(0.4), QStringLiteral("Text 40 percent, handwriting 60 percent"));
}

TEST(NoteSplit, StoredValueReadsTheDefaultForAbsentOrNonFiniteValues)
{
    EXPECT_DOUBLE_EQ(storedFraction(QVariant()), 0.4);
    EXPECT_DOUBLE_EQ(storedFraction(QVariant(std::numeric_limits<double>::quiet_NaN())), 0.4);
    EXPECT_DOUBLE_EQ(storedFraction(QVariant(std::numeric_limits<double>::infinity())), 0.4);
    // Settings kept in a text file may come back as strings, so "0.63" has to be read as a number
    // and "nan" has to fall back to the default.
    EXPECT_DOUBLE_EQ(storedFraction(QVariant(QStringLiteral("nan"))), 0.4);
    EXPECT_DOUBLE_EQ(storedFraction(QVariant(QStringLiteral("0.63"))), 0.63);
    // Reading does not limit the value: 0.1 stays 0.1 here and becomes 0.2 only in
    // effectiveFraction().
    EXPECT_DOUBLE_EQ(storedFraction(QVariant(0.1)), 0.1);
}

TEST(NoteSplit, DragFollowsTheHandleCentreWithinTheBounds)
{
    // W = 1024: D = 1000, s = (x - 12) / 1000.
    EXPECT_DOUBLE_EQ(draggedFraction(412, 1024), 0.4);
    // (0 - 12) / 1000 is negative and 5000 gives 4.988; both end at the nearest limit.
    EXPECT_DOUBLE_EQ(draggedFraction(0, 1024), 0.2);
    EXPECT_DOUBLE_EQ(draggedFraction(5000, 1024), 0.8);
    EXPECT_DOUBLE_EQ(draggedFraction(532, 1024), 0.5); // 0.52 snaps
    EXPECT_DOUBLE_EQ(draggedFraction(542, 1024), 0.53);
    // A desk narrower than the handle divides by 1.
    EXPECT_NEAR(draggedFraction(12.3, 10), 0.3, 1e-9);
    const PaneWidths widths = paneWidths(0.4, 1024);
    // The 24 points of the handle are taken off first: 0.4 of the remaining 1000 is 400.
    EXPECT_DOUBLE_EQ(widths.text, 400);
    EXPECT_DOUBLE_EQ(widths.handwriting, 600);
    // With less room than the handle needs, the pane gets width 0 and not a negative one.
    EXPECT_DOUBLE_EQ(paneWidths(0.4, 10).text, 0);
}

TEST(NoteSplit, KeyboardStepsLeaveTheMiddleThenMoveByFive)
{
    // A step of 0.05 is larger than the snapping zone around 0.5; a smaller one could snap back
    // and never leave the middle.
    EXPECT_DOUBLE_EQ(adjustedFraction(0.5, SplitStep::Increment), 0.55);
    EXPECT_DOUBLE_EQ(adjustedFraction(0.5, SplitStep::Decrement), 0.45);
    EXPECT_DOUBLE_EQ(adjustedFraction(0.55, SplitStep::Decrement), 0.5);
    // The stored 0.1 counts as 0.2, and a further step down stays at that limit.
    EXPECT_DOUBLE_EQ(adjustedFraction(0.1, SplitStep::Decrement), 0.2);
    double value = 0.5;
    // Ten steps would add up to 1.0; the limit of 0.8 is reached after six and holds.
    for (int i = 0; i < 10; ++i)
        value = adjustedFraction(value, SplitStep::Increment);
    EXPECT_DOUBLE_EQ(value, 0.8);
}

TEST(NoteSplit, PresetsTitlesAndCheckmarks)
{
    const QStringList titles = {QStringLiteral("Text 30% / Handwriting 70%"),
        QStringLiteral("Text 40% / Handwriting 60%"), QStringLiteral("Text 50% / Handwriting 50%"),
        QStringLiteral("Text 60% / Handwriting 40%"), QStringLiteral("Text 70% / Handwriting 30%")};
    const QList<SplitWidth> widths = allSplitWidths();
    // Checked first because the loop uses the same index for titles, which has five entries.
    ASSERT_EQ(widths.size(), 5);
    for (qsizetype i = 0; i < widths.size(); ++i) {
        EXPECT_EQ(splitWidthLabel(widths[i]), titles[i]);
        EXPECT_EQ(splitWidthFromRaw(rawValue(widths[i])), widths[i]);
    }
    // Only exact preset values convert back; 0.45 is not rounded to a neighbour.
    EXPECT_FALSE(splitWidthFromRaw(0.45).has_value());
    EXPECT_TRUE(presetMatches(SplitWidth::HandwritingWide, 0.4));
    // Matching uses the effective share, so a stored 0.52, which snaps to 0.5, ticks the equal
    // preset.
    EXPECT_TRUE(presetMatches(SplitWidth::Equal, 0.52));
    EXPECT_FALSE(presetMatches(SplitWidth::Equal, 0.53));
    EXPECT_EQ(deskLayoutFromRaw(QStringLiteral("Split")), DeskLayout::Split);
    // Stored names are case-sensitive.
    EXPECT_FALSE(deskLayoutFromRaw(QStringLiteral("split")).has_value());
    EXPECT_EQ(modeFromRaw(QStringLiteral("Handwriting")), NoteMode::Ink);
}
