// Environments, their rows and layouts, \left ... \right and the sized delimiters.

#include "MathTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace mathtest;

namespace {

using Alignment = EnvironmentLayout::Alignment;

// Gives null unless the whole formula became one image, so a text run left beside it is caught
// too. The pointer leads into the string passed in: a test that reads through it keeps that string
// in a variable, while temporaries are used only for a comparison with null.
const MathRun *onlyImage(const MathString &string)
{
    if (string.runs().size() != 1 || !string.runs()[0].isImage())
        return nullptr;
    return &string.runs()[0];
}

TEST(MathEnvironments, SplitRows)
{
    // Cells keep the spaces around their content, but those right after a row break are gone: the
    // second row starts with c and not with a space.
    EXPECT_EQ(splitRows(QStringLiteral(" a & b \\\\ c & d ")), (QList<QStringList> {{" a ", " b "}, {"c ", " d "}}));
    // A final row break leaves no empty row; a bracketed length after a break leaves nothing.
    EXPECT_EQ(splitRows(QStringLiteral("a\\\\[2pt] b\\\\ \\hline ")), (QList<QStringList> {{"a"}, {" b"}}));
    // Ampersands and breaks inside braces or nested environments stay in the cell.
    EXPECT_EQ(splitRows(QStringLiteral("{a&b}&\\begin{matrix}1&2\\\\3\\end{matrix}")),
        (QList<QStringList> {{"{a&b}", "\\begin{matrix}1&2\\\\3\\end{matrix}"}}));
    // An empty body is one row with one empty cell, not an empty list, which gives an empty
    // pmatrix something to draw.
    EXPECT_EQ(splitRows(QString()), (QList<QStringList> {{""}}));
    // Rows may differ in length.
    EXPECT_EQ(splitRows(QStringLiteral("a&b&c\\\\d")), (QList<QStringList> {{"a", "b", "c"}, {"d"}}));
}

TEST(MathEnvironments, Layouts)
{
    // Columns work in pairs, right-aligned then left-aligned, and the pattern repeats from column
    // 2. The index of a gap is that of the column to its right: none inside a pair, 1.5 before the
    // next pair.
    const EnvironmentLayout aligned = layout(QStringLiteral("align*"), QString());
    EXPECT_EQ(aligned.alignments(0), Alignment::Right);
    EXPECT_EQ(aligned.alignments(1), Alignment::Left);
    EXPECT_EQ(aligned.alignments(2), Alignment::Right);
    EXPECT_EQ(aligned.columnGap(1), 0);
    EXPECT_EQ(aligned.columnGap(2), 1.5);
    EXPECT_TRUE(aligned.cellsAreDisplay);
    EXPECT_EQ(aligned.rowGap, 0.45);

    // Only one side has a brace; the empty string on the other means that no delimiter is drawn
    // and no width is spent on it.
    const EnvironmentLayout cases = layout(QStringLiteral("cases"), QString());
    EXPECT_EQ(cases.left, QStringLiteral("{"));
    EXPECT_TRUE(cases.right.isEmpty());
    EXPECT_FALSE(cases.cellsAreDisplay);
    // dcases differs from cases in having display cells.
    EXPECT_TRUE(layout(QStringLiteral("dcases"), QString()).cellsAreDisplay);
    EXPECT_EQ(layout(QStringLiteral("rcases"), QString()).right, QStringLiteral("}"));
    EXPECT_EQ(layout(QStringLiteral("vmatrix"), QString()).left, QStringLiteral("|"));
    EXPECT_EQ(layout(QStringLiteral("Vmatrix"), QString()).right, QString(QChar(0x2016)));
    // Asking for a far column is allowed: alignments answers for an index without knowing how many
    // columns there are.
    EXPECT_EQ(layout(QStringLiteral("gather*"), QString()).alignments(3), Alignment::Center);

    // The bars are not columns: l is column 0 and r is column 1. Column 2 goes beyond the
    // specification and falls back to centred.
    const EnvironmentLayout array = layout(QStringLiteral("array"), QStringLiteral("|l|r|"));
    EXPECT_EQ(array.alignments(0), Alignment::Left);
    EXPECT_EQ(array.alignments(1), Alignment::Right);
    EXPECT_EQ(array.alignments(2), Alignment::Center);
    // p{2cm}: only the "c" of "cm" is a column letter.
    const EnvironmentLayout paragraph = layout(QStringLiteral("array"), QStringLiteral("p{2cm}"));
    EXPECT_EQ(paragraph.alignments(0), Alignment::Center);
}

// Rebuilds the size of the grid from cells typeset on their own, so the constants for gaps,
// delimiters and padding are pinned one by one. A deliberate change of a layout constant has to be
// repeated here.
TEST(MathEnvironments, PmatrixGridMetrics)
{
    const QFont font = mathFont(20);
    const MathString result = typesetFormula(QStringLiteral("\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}"));
    const MathRun *image = onlyImage(result);
    ASSERT_NE(image, nullptr);
    QList<Typeset> cells;
    for (const char *cell : {"a", "b", "c", "d"})
        cells.append(measure(typesetFormula(QString::fromLatin1(cell))));
    const QFontMetricsF metrics = fontMetrics(font);
    // The cells of a row share a baseline, so the parts above and below it are maximised
    // separately, and neither falls short of the font's own. With ascent 18 and descent 5, cells
    // of baseline 20, height 30 and baseline 18, height 24 give 20 + 10 = 30.
    const auto rowHeight = [&metrics](const Typeset &x, const Typeset &y) {
        return std::max({metrics.ascent(), x.baseline, y.baseline})
            + std::max({metrics.descent(), x.size.height() - x.baseline, y.size.height() - y.baseline});
    };
    // Two rows have one gap between them: 0.35 * 20 = 7.
    const qreal contentHeight = rowHeight(cells[0], cells[1]) + rowHeight(cells[2], cells[3]) + 0.35 * 20;
    // Each column is as wide as its widest cell, and the gap between the two is one font size, 20.
    const qreal columns = std::max(cells[0].size.width(), cells[2].size.width()) + 20
        + std::max(cells[1].size.width(), cells[3].size.width());
    // Each parenthesis takes 0.38 of the font size, the figure delimiterWidth gives for it, plus
    // 0.2 as distance: 2 * (7.6 + 4) = 23.2.
    const qreal sides = 2 * (0.38 * 20 + 0.2 * 20);
    // The 4 units of padding are added before rounding up, in the height as in the width.
    EXPECT_EQ(image->imageSize.height(), std::ceil(contentHeight + 4));
    EXPECT_EQ(image->imageSize.width(), std::ceil(columns + sides + 4));
    // The middle of the image has to lie on the axis, half the cap height above the baseline.
    EXPECT_NEAR(image->baselineOffset, metrics.capHeight() / 2 - image->imageSize.height() / 2, 1e-9);
}

TEST(MathEnvironments, AlignedColumnsTouchAndCasesHaveALeftBrace)
{
    // The cells are measured alone in the same style, so their widths can simply be added up
    // below.
    const Typeset x = measure(typesetFormula(QStringLiteral("x")));
    const Typeset rest = measure(typesetFormula(QStringLiteral("= 1")));
    const Typeset y = measure(typesetFormula(QStringLiteral("y")));
    const Typeset rest2 = measure(typesetFormula(QStringLiteral("= 2")));
    const MathString aligned = typesetFormula(QStringLiteral("\\begin{aligned} x &= 1 \\\\ y &= 2 \\end{aligned}"));
    ASSERT_NE(onlyImage(aligned), nullptr);
    // No gap between the right-aligned column and the left-aligned one after it.
    EXPECT_EQ(onlyImage(aligned)->imageSize.width(),
        std::ceil(std::max(x.size.width(), y.size.width()) + std::max(rest.size.width(), rest2.size.width()) + 4));
    const MathString cases
        = typesetFormula(QStringLiteral("\\begin{cases} 1 & x>0 \\\\ 0 & \\text{else} \\end{cases}"));
    const Typeset one = measure(typesetFormula(QStringLiteral("1")));
    const Typeset zero = measure(typesetFormula(QStringLiteral("0")));
    const Typeset condition = measure(typesetFormula(QStringLiteral("x>0")));
    const Typeset otherwise = measure(typesetFormula(QStringLiteral("\\text{else}")));
    ASSERT_NE(onlyImage(cases), nullptr);
    // Besides the two columns there are 20 for the gap, 9 for the brace, 4 for its distance and 4
    // of padding. Brace and distance count once, as the right side has no delimiter.
    EXPECT_EQ(onlyImage(cases)->imageSize.width(),
        std::ceil(std::max(one.size.width(), zero.size.width()) + 20
            + std::max(condition.size.width(), otherwise.size.width()) + 0.45 * 20 + 0.2 * 20 + 4));
}

TEST(MathEnvironments, CellsAreDisplayOnlyWhereTheLayoutSays)
{
    // Both formulas are typeset in display style, so any difference comes from the layout. In
    // cases the sum falls back to inline with its scripts at the side; in dcases it is enlarged
    // with its limits stacked, which makes the image taller.
    const MathString cases = typesetFormula(
        QStringLiteral("\\begin{cases} \\sum_{i=1}^n i & x>0 \\\\ 0 & \\text{else} \\end{cases}"), MathStyle::Display);
    const MathString dcases
        = typesetFormula(QStringLiteral("\\begin{dcases} \\sum_{i=1}^n i & x>0 \\\\ 0 & \\text{else} \\end{dcases}"),
            MathStyle::Display);
    ASSERT_NE(onlyImage(cases), nullptr);
    ASSERT_NE(onlyImage(dcases), nullptr);
    EXPECT_GT(onlyImage(dcases)->imageSize.height(), onlyImage(cases)->imageSize.height());
    // smallmatrix cells are smaller than matrix cells.
    const MathString smallMatrix
        = typesetFormula(QStringLiteral("\\begin{smallmatrix} a & b \\\\ c & d \\end{smallmatrix}"));
    const MathString fullMatrix = typesetFormula(QStringLiteral("\\begin{matrix} a & b \\\\ c & d \\end{matrix}"));
    const MathRun *small = onlyImage(smallMatrix);
    const MathRun *full = onlyImage(fullMatrix);
    ASSERT_TRUE(small && full);
    EXPECT_LT(small->imageSize.width(), full->imageSize.width());
}

TEST(MathEnvironments, EdgeCases)
{
    // A trailing row break adds no row.
    const MathString plain = typesetFormula(QStringLiteral("\\begin{matrix} a \\\\ b \\end{matrix}"));
    const MathString trailing = typesetFormula(QStringLiteral("\\begin{matrix} a \\\\ b \\\\ \\end{matrix}"));
    const MathRun *two = onlyImage(plain);
    const MathRun *twoTrailing = onlyImage(trailing);
    ASSERT_TRUE(two && twoTrailing);
    // Equal sizes are enough here, since another row would add at least a line height and a gap.
    EXPECT_EQ(two->imageSize, twoTrailing->imageSize);
    // An empty body draws one empty cell with its delimiters.
    EXPECT_NE(onlyImage(typesetFormula(QStringLiteral("\\begin{pmatrix}\\end{pmatrix}"))), nullptr);
    // Without \end the environment runs to the end of the formula.
    EXPECT_NE(onlyImage(typesetFormula(QStringLiteral("\\begin{matrix} a & b"))), nullptr);
    // After the environment the formula goes on.
    const MathString after = typesetFormula(QStringLiteral("\\begin{aligned} x &= 1 \\\\ y &= 2 \\end{aligned} + z"));
    // The environment must stop at its \end and leave the sum after it as ordinary runs.
    EXPECT_TRUE(after.runs()[0].isImage());
    EXPECT_TRUE(textOf(after).endsWith(QStringLiteral("z")));
    // Nested environments pair their own \end.
    EXPECT_NE(onlyImage(typesetFormula(
                  QStringLiteral("\\begin{pmatrix} \\begin{matrix} 1 \\\\ 2 \\end{matrix} & 3 \\end{pmatrix}"))),
        nullptr);
}

// A stretched delimiter is an image that follows the height of its content, whereas around low
// content it remains a plain character. The fraction is the tall case and the bare x the low one.
TEST(MathDelimiters, LeftRightStretchOnlyForTallContent)
{
    const MathString tall = typesetFormula(QStringLiteral("\\left( \\frac{a}{b} \\right)"));
    ASSERT_EQ(tall.runs().size(), 3);
    const qreal fractionHeight = tall.runs()[1].imageSize.height();
    // The same margin of 2 as around a binomial.
    EXPECT_EQ(tall.runs()[0].imageSize.height(), std::ceil(fractionHeight + 2));
    EXPECT_EQ(tall.runs()[0].imageSize.width(), std::ceil(0.38 * 20 + 0.12 * 20));
    const qreal axis = fontMetrics(mathFont(20)).capHeight() / 2;
    EXPECT_NEAR(tall.runs()[0].baselineOffset, axis - tall.runs()[0].imageSize.height() / 2, 1e-9);
    // The 1.3 line-height threshold.
    const qreal lineHeight = fontMetrics(mathFont(20)).lineSpacing();
    // Secures the premise of the checks above: the fraction really exceeds the threshold at which
    // delimiters begin to stretch.
    EXPECT_GT(fractionHeight, 1.3 * lineHeight);
    const MathString bar = typesetFormula(QStringLiteral("\\left. \\frac{a}{b} \\right|"));
    // The null delimiter adds no run, which leaves the fraction and the bar.
    ASSERT_EQ(bar.runs().size(), 2);
    EXPECT_TRUE(bar.runs()[1].isImage());
    // 0.2 * 20 + 0.12 * 20 = 6.4, rounded up to 7. The first figure is the bar's own width, the
    // second the space beside it.
    EXPECT_EQ(bar.runs()[1].imageSize.width(), std::ceil(0.2 * 20 + 0.12 * 20));
    // Each \right closes the nearest open \left, and over a low x all four delimiters stay text.
    EXPECT_EQ(textOf(typesetFormula(QStringLiteral("\\left( \\left[ x \\right] \\right)"))), QStringLiteral("([x])"));
}

struct SizedCase
{
    const char *source;
    const char *delimiter;
    qreal size;
};

class SizedDelimiters : public ::testing::TestWithParam<SizedCase>
{
};

TEST_P(SizedDelimiters, UseTheFactorOfTheirPrefix)
{
    const SizedCase &c = GetParam();
    const MathString result = typesetFormula(QString::fromUtf8(c.source));
    // A sized delimiter is one text run in a larger font and not a drawn image, which is why its
    // font size can be checked.
    ASSERT_EQ(result.runs().size(), 1) << c.source;
    EXPECT_EQ(result.runs()[0].text, QString::fromUtf8(c.delimiter));
    EXPECT_NEAR(fontSize(result.runs()[0].font), c.size, 1e-9) << c.source;
}

// At size 20 the factors are 1.15 for \big (23), 1.35 for \Big (27) and 1.6 for \bigg (32). The
// endings l, r and m do not change the size, while \middle and a lone \right keep the text size.
INSTANTIATE_TEST_SUITE_P(Delimiters, SizedDelimiters,
    ::testing::Values(SizedCase {"\\bigl(", "(", 23}, SizedCase {"\\big(", "(", 23}, SizedCase {"\\bigm|", "|", 23},
        SizedCase {"\\Big(", "(", 27}, SizedCase {"\\Bigr]", "]", 27}, SizedCase {"\\bigg\\{", "{", 32},
        SizedCase {"\\Biggr)", ")", 32}, SizedCase {"\\biggl\\langle", "⟨", 32}, SizedCase {"\\middle|", "|", 20},
        SizedCase {"\\right)", ")", 20}, SizedCase {"\\big\\|", "‖", 23}));

TEST(MathDelimiters, TokenAndWidths)
{
    // One parser serves the successive calls, so each expectation depends on how far the previous
    // one read.
    Parser parser = Parser::forFormula(
        QStringLiteral(" . ( \\| \\lfloor \\nothing \\vert"), mathFont(20), Qt::black, MathStyle::Inline);
    EXPECT_EQ(delimiterToken(parser), QString());
    EXPECT_EQ(delimiterToken(parser), QStringLiteral("("));
    EXPECT_EQ(delimiterToken(parser), QString(QChar(0x2016)));
    EXPECT_EQ(delimiterToken(parser), QString(QChar(0x230A)));
    // An unknown command gives an empty token but is still consumed, otherwise \vert could not
    // come next. Empty therefore also stands for the null delimiter and for the end of the
    // formula.
    EXPECT_EQ(delimiterToken(parser), QString());
    EXPECT_EQ(delimiterToken(parser), QStringLiteral("|"));
    EXPECT_EQ(delimiterToken(parser), QString());
    // The widths are fractions of the font size: 0.38 means 7.6 at size 20.
    EXPECT_EQ(delimiterWidth(QStringLiteral("(")), 0.38);
    EXPECT_EQ(delimiterWidth(QStringLiteral("}")), 0.45);
    EXPECT_EQ(delimiterWidth(QStringLiteral("|")), 0.2);
    EXPECT_EQ(delimiterWidth(QString(QChar(0x27E8))), 0.32);
}

// The share of inked pixels whose coverage differs noticeably between two images.
double alphaDifference(const QImage &a, const QImage &b)
{
    // Pixels inked in either image are counted, so a shape missing from one of them raises the
    // share. Both images must have the same size, as the loops follow the first.
    int inked = 0;
    int different = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int alphaA = qAlpha(a.pixel(x, y));
            const int alphaB = qAlpha(b.pixel(x, y));
            inked += alphaA > 0 || alphaB > 0 ? 1 : 0;
            // Coverage runs from 0 to 255; differences up to 64 are put down to antialiasing and
            // ignored.
            different += std::abs(alphaA - alphaB) > 64 ? 1 : 0;
        }
    }
    // Two blank images count as equal, which also avoids dividing by zero.
    return inked == 0 ? 0 : double(different) / inked;
}

// A closing delimiter is the mirror image of its opening twin.
TEST(MathDelimiters, ClosingDelimitersAreMirrored)
{
    const QFont font = mathFont(40);
    const QList<QPair<QString, QString>> twins
        = {{"(", ")"}, {"[", "]"}, {"{", "}"}, {QString(QChar(0x27E8)), QString(QChar(0x27E9))},
            {QString(QChar(0x230A)), QString(QChar(0x230B))}, {QString(QChar(0x2308)), QString(QChar(0x2309))}};
    for (const auto &[open, close] : twins) {
        // The rectangle drawn into is 20 wide and starts at 10 in an image 40 wide, so it is
        // centred. Only then does mirroring the whole image put the delimiter back in the same
        // place.
        QImage left(40, 120, QImage::Format_ARGB32_Premultiplied);
        QImage right(40, 120, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, and the comparison reads alpha, so both must start
        // fully transparent.
        left.fill(Qt::transparent);
        right.fill(Qt::transparent);
        {
            QPainter painter(&left);
            drawDelimiter(painter, open, font, QRectF(10, 5, 20, 110), Qt::black);
        }
        {
            QPainter painter(&right);
            drawDelimiter(painter, close, font, QRectF(10, 5, 20, 110), Qt::black);
        }
        EXPECT_LT(alphaDifference(left.mirrored(true, false), right), 0.02) << qPrintable(open);
        // The counter-check: without mirroring the twins must differ clearly. It fails if nothing
        // is drawn, or if both sides get the same shape.
        EXPECT_GT(alphaDifference(left, right), 0.1) << qPrintable(open);
    }
}

} // namespace
