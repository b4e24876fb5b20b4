// Scripts, fractions, binomials, radicals, limit-style operators, stacks, boxes and lines.

#include "MathTestSupport.h"

#include <gtest/gtest.h>

using namespace mathtest;

namespace {

// The pointers lead into the runs of the string passed in, so that string has to outlive their
// use. With a temporary, use them within the same expression.
QList<const MathRun *> images(const MathString &string)
{
    QList<const MathRun *> result;
    for (const MathRun &run : string.runs()) {
        if (run.isImage())
            result.append(&run);
    }
    return result;
}

// The field size is the font size of the whole formula; expectedSize and expectedOffset belong to
// the script. A positive offset raises it, a negative one lowers it.
struct ScriptCase
{
    const char *source;
    qreal size;
    const char *script;
    qreal expectedSize;
    qreal expectedOffset;
};

class LoneScripts : public ::testing::TestWithParam<ScriptCase>
{
};

TEST_P(LoneScripts, AreSmallerAndShifted)
{
    const ScriptCase &c = GetParam();
    const MathString result = typesetFormula(QString::fromUtf8(c.source), MathStyle::Inline, c.size);
    const MathRun *script = runWith(result, QString::fromUtf8(c.script));
    ASSERT_NE(script, nullptr) << c.source;
    EXPECT_NEAR(fontSize(script->font), c.expectedSize, 1e-9) << c.source;
    EXPECT_NEAR(script->baselineOffset, c.expectedOffset, 1e-9) << c.source;
    // A lone script stays a text run; only a pair of scripts becomes an image.
    EXPECT_TRUE(images(result).isEmpty());
}

// Scripts take 0.72 of the size but never less than 8: 20 gives 14.4, while 10 would give 7.2 and
// is held at 8. The shift is 0.36 of the size upwards or 0.18 downwards, so 7.2 and -3.6 at 20.
// For w the sizes run 14.4, 10.368, then 7.46, which becomes 8, and the shifts add up to 7.2 +
// 0.72 * 12.384, about 16.12.
INSTANTIATE_TEST_SUITE_P(Scripts, LoneScripts,
    ::testing::Values(ScriptCase {"x^2", 20, "2", 14.4, 7.2}, ScriptCase {"x^2", 10, "2", 8, 3.6},
        ScriptCase {"x_i", 20, "i", 14.4, -3.6},
        // Nested scripts shrink again and add their scaled shifts.
        ScriptCase {"x^{y^z}", 20, "z", 0.72 * 14.4, 7.2 + 0.72 * 7.2},
        ScriptCase {"x^{y^{z^w}}", 20, "w", 8, 7.2 + 0.72 * (7.2 + 0.72 * 7.2)},
        // A line feed before the second marker: two lone scripts.
        ScriptCase {"x^2\n_i", 20, "i", 14.4, -3.6}));

// A missing run counts as different, so callers can pass value(0) of an empty list and get a
// failed check instead of a crash.
bool sameImage(const MathRun *a, const MathRun *b)
{
    return a && b && a->image == b->image && a->imageSize == b->imageSize && a->baselineOffset == b->baselineOffset;
}

TEST(MathScripts, PairsAreOneImageWhicheverComesFirst)
{
    const MathString subFirst = typesetFormula(QStringLiteral("x_i^2"));
    const MathString supFirst = typesetFormula(QStringLiteral("x^2_i"));
    // A space between the two scripts still leaves them a pair, unlike the line feed in the cases
    // above.
    const MathString spaced = typesetFormula(QStringLiteral("x^2 _i"));
    ASSERT_EQ(images(subFirst).size(), 1);
    EXPECT_TRUE(sameImage(images(subFirst)[0], images(supFirst).value(0)));
    EXPECT_TRUE(sameImage(images(subFirst)[0], images(spaced).value(0)));
    // Baseline placement: the image hangs below the baseline by its height minus b.
    const MathRun *pair = images(subFirst)[0];
    const QFontMetricsF metrics = fontMetrics(mathFont(20));
    // b is the distance from the top of the image to the baseline: the font's ascent, or the
    // superscript's baseline plus 8.8 if that is more, rounded up. With b = 22 and an image 30
    // high the offset is -8.
    const qreal b = std::ceil(std::max(metrics.ascent(),
        measure(scripts(typesetFormula("2"), ScriptKind::Superscript, ScriptShift::None, mathFont(20))).baseline
            + 8.8));
    EXPECT_NEAR(pair->baselineOffset, -(pair->imageSize.height() - b), 1e-9);
    // A third script attaches to the pair as a lone script.
    const MathString third = typesetFormula(QStringLiteral("x^a_b^c"));
    EXPECT_EQ(images(third).size(), 1);
    ASSERT_NE(runWith(third, QStringLiteral("c")), nullptr);
    // The shift is that of a first superscript at size 20; it is not scaled by the pair it
    // follows.
    EXPECT_NEAR(runWith(third, QStringLiteral("c"))->baselineOffset, 7.2, 1e-9);
}

TEST(MathScripts, AMarkerAtTheEndGivesAnEmptyScript)
{
    // The marker itself must not turn up in the text when no argument follows it.
    EXPECT_EQ(textOf(typesetFormula(QStringLiteral("x^"))), QStringLiteral("x"));
}

// The field partSize is the size at which a and b are expected: 17 is 0.85 of the 20-point
// formula, 19 is 0.95.
struct FractionCase
{
    const char *source;
    MathStyle style;
    qreal partSize;
};

class Fractions : public ::testing::TestWithParam<FractionCase>
{
};

// The expected box is built from the two letters typeset on their own. Between them lie 3 units,
// with the bar's centre 1.5 below the numerator, and that centre has to land at half the cap
// height. With parts 20 and 22 high the box is 45, the bar lies 23.5 above its bottom, and an axis
// of 7 gives an offset of -16.5.
TEST_P(Fractions, ScaleThePartsAndPutTheBarOnTheAxis)
{
    const FractionCase &c = GetParam();
    const MathString result = typesetFormula(QString::fromUtf8(c.source), c.style, 20);
    ASSERT_EQ(result.runs().size(), 1) << c.source;
    const MathRun &image = result.runs()[0];
    ASSERT_TRUE(image.isImage());
    const Typeset numerator = measure(typesetFormula(QStringLiteral("a"), MathStyle::Inline, c.partSize));
    const Typeset denominator = measure(typesetFormula(QStringLiteral("b"), MathStyle::Inline, c.partSize));
    const qreal height = numerator.size.height() + denominator.size.height() + 3;
    EXPECT_NEAR(image.imageSize.height(), height, 1e-9) << c.source;
    EXPECT_NEAR(image.imageSize.width(), std::max(numerator.size.width(), denominator.size.width()) + 6, 1e-9);
    const qreal axis = fontMetrics(mathFont(20)).capHeight() / 2;
    EXPECT_NEAR(image.baselineOffset, axis - (height - (numerator.size.height() + 1.5)), 1e-9) << c.source;
}

// \dfrac takes the larger parts even inline. The last case has no braces: the space ends the
// command name, and a and b are read as one argument each.
INSTANTIATE_TEST_SUITE_P(Constructs, Fractions,
    ::testing::Values(FractionCase {"\\frac{a}{b}", MathStyle::Inline, 17},
        FractionCase {"\\frac{a}{b}", MathStyle::Display, 19}, FractionCase {"\\dfrac{a}{b}", MathStyle::Inline, 19},
        FractionCase {"\\tfrac{a}{b}", MathStyle::Display, 19}, FractionCase {"\\cfrac{a}{b}", MathStyle::Inline, 17},
        FractionCase {"\\frac ab", MathStyle::Inline, 17}));

TEST(MathConstructs, FractionTakesSingleCharactersAsArguments)
{
    const MathString result = typesetFormula(QStringLiteral("\\frac12"));
    // A single run shows that both digits were used: the fraction is 1 over 2, and no digit is
    // left behind as text.
    ASSERT_EQ(result.runs().size(), 1);
    EXPECT_TRUE(result.runs()[0].isImage());
}

TEST(MathConstructs, BinomialIsFencedByDrawnParentheses)
{
    const MathString result = typesetFormula(QStringLiteral("\\binom{n}{k}"));
    // Opening parenthesis, binomial and closing parenthesis are separate images, each standing in
    // the text as one object replacement character.
    ASSERT_EQ(images(result).size(), 3);
    EXPECT_EQ(textOf(result), QString(3, QChar(0xFFFC)));
    // The parentheses are 2 taller than the binomial and centred on the axis.
    EXPECT_EQ(images(result)[0]->imageSize.height(), std::ceil(images(result)[1]->imageSize.height() + 2));
}

// A radical without an index, with an empty one and with a blank one must come out as the same
// image. A real index goes in front as a text run of its own and leaves the radical unchanged.
TEST(MathConstructs, Radicals)
{
    const MathString plain = typesetFormula(QStringLiteral("\\sqrt{x}"));
    ASSERT_EQ(plain.runs().size(), 1);
    ASSERT_TRUE(plain.runs()[0].isImage());
    const MathString emptyIndex = typesetFormula(QStringLiteral("\\sqrt[]{x}"));
    EXPECT_TRUE(sameImage(&plain.runs()[0], &emptyIndex.runs()[0]));
    const MathString indexed = typesetFormula(QStringLiteral("\\sqrt[3]{x}"));
    ASSERT_EQ(indexed.runs().size(), 2);
    const MathRun &index = indexed.runs()[0];
    EXPECT_EQ(index.text, QStringLiteral("3"));
    EXPECT_NEAR(index.kern, -4, 1e-9);
    // Reduced twice: typeset at 14.4, then made a superscript of the 20-point font.
    EXPECT_NEAR(fontSize(index.font), 0.72 * 14.4, 1e-9);
    // The shift comes from the 20-point font, 0.36 * 20 = 7.2, although the index was first
    // typeset at 14.4.
    EXPECT_NEAR(index.baselineOffset, 7.2, 1e-9);
    EXPECT_TRUE(sameImage(&plain.runs()[0], &indexed.runs()[1]));
    // An index that typesets to nothing adds nothing.
    EXPECT_TRUE(sameImage(&plain.runs()[0], &typesetFormula(QStringLiteral("\\sqrt[ ]{x}")).runs()[0]));
}

TEST(MathConstructs, LimitOperatorsStackOnlyInDisplayStyle)
{
    // In display style the operator and both limits melt into one image. Inline, the sign stays a
    // text run at the text size, and the two scripts form a pair image beside it.
    const MathString display = typesetFormula(QStringLiteral("\\sum_{i=1}^n"), MathStyle::Display);
    ASSERT_EQ(display.runs().size(), 1);
    EXPECT_TRUE(display.runs()[0].isImage());
    const MathString inlineSum = typesetFormula(QStringLiteral("\\sum_{i=1}^n"), MathStyle::Inline);
    ASSERT_EQ(inlineSum.runs().size(), 2);
    EXPECT_EQ(inlineSum.runs()[0].text, QString(QChar(0x2211)));
    EXPECT_NEAR(fontSize(inlineSum.runs()[0].font), 20, 1e-9);
    EXPECT_TRUE(inlineSum.runs()[1].isImage());
    // The sum is enlarged by 1.45 in display style: the stack is wider than the sum at the text size.
    EXPECT_GE(display.runs()[0].imageSize.width(),
        measure(typesetFormula(QString(QChar(0x2211)), MathStyle::Inline, 29)).size.width());

    // The operator name and its limit form the one image here; the f after them stays text.
    EXPECT_EQ(images(typesetFormula(QStringLiteral("\\lim_{x\\to 0} f"), MathStyle::Display)).size(), 1);
    // In display style \limits asks for what \sum does anyway, so the image must not change.
    EXPECT_TRUE(sameImage(images(typesetFormula(QStringLiteral("\\sum\\limits_i"), MathStyle::Display)).value(0),
        images(typesetFormula(QStringLiteral("\\sum_i"), MathStyle::Display)).value(0)));
    const MathString noLimits = typesetFormula(QStringLiteral("\\sum\\nolimits_i"), MathStyle::Display);
    // With \nolimits even display style sets the i as an ordinary lowered text run.
    EXPECT_TRUE(images(noLimits).isEmpty());
    ASSERT_NE(runWith(noLimits, QStringLiteral("i")), nullptr);
    EXPECT_LT(runWith(noLimits, QStringLiteral("i"))->baselineOffset, 0);
    // A repeated marker ends the loop and becomes a lone script of the stack.
    const MathString repeated = typesetFormula(QStringLiteral("\\sum_a_b"), MathStyle::Display);
    ASSERT_EQ(repeated.runs().size(), 2);
    EXPECT_TRUE(repeated.runs()[0].isImage());
    EXPECT_EQ(repeated.runs()[1].text, QStringLiteral("b"));
    EXPECT_LT(repeated.runs()[1].baselineOffset, 0);
    // Integrals are not limit-style: their scripts stay at the side.
    const MathString integral = typesetFormula(QStringLiteral("\\int_0^1"), MathStyle::Display);
    // The two runs are the sign and the pair image of its scripts.
    ASSERT_EQ(integral.runs().size(), 2);
    EXPECT_EQ(integral.runs()[0].text, QString(QChar(0x222B)));
}

TEST(MathConstructs, StacksBoxesAndLines)
{
    EXPECT_EQ(images(typesetFormula(QStringLiteral("\\overset{!}{=}"))).size(), 1);
    EXPECT_EQ(images(typesetFormula(QStringLiteral("\\underset{x}{\\max}"))).size(), 1);
    const MathString box = typesetFormula(QStringLiteral("\\boxed{E=mc^2}"));
    ASSERT_EQ(box.runs().size(), 1);
    const Typeset content = measure(typesetFormula(QStringLiteral("E=mc^2")));
    // Boxes are rounded up to whole units after adding 10 to the content each way, whereas the
    // fraction sizes above are compared unrounded.
    EXPECT_EQ(box.runs()[0].imageSize.width(), std::ceil(content.size.width() + 10));
    EXPECT_EQ(box.runs()[0].imageSize.height(), std::ceil(content.size.height() + 10));
    // Over letters \overline works by adding a combining character to each one. The fraction is an
    // image, so its text must stay a single replacement character with nothing added.
    const MathString lined = typesetFormula(QStringLiteral("\\overline{\\frac{a}{b}}"));
    EXPECT_EQ(textOf(lined), QString(QChar(0xFFFC)));
}

} // namespace
