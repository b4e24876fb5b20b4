// Negation strokes the symbol itself; untrusted sources cannot exhaust the stack or memory.

#include "MathTestSupport.h"
#include "rendering/AIMathRenderer.h"
#include "rendering/FormulaImage.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace mathtest;

namespace {

const QString fourPerEmSpace(QChar(0x2005));

struct NegationCase
{
    const char *source;
    QString expected;
};

class Negation : public ::testing::TestWithParam<NegationCase>
{
};

TEST_P(Negation, StrikesTheSymbolNotTheSpaceAfterIt)
{
    const NegationCase &c = GetParam();
    EXPECT_EQ(textOf(typesetFormula(QString::fromUtf8(c.source))), c.expected) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Faults, Negation,
    ::testing::Values(NegationCase {"a\\not\\in B", "a" + fourPerEmSpace + QString::fromUtf8("∉") + fourPerEmSpace + "B"},
        NegationCase {"\\not=", QString::fromUtf8("≠")},
        NegationCase {"a\\not\\equiv b", "a" + fourPerEmSpace + QString::fromUtf8("≢") + fourPerEmSpace + "b"},
        NegationCase {"\\not\\subset", fourPerEmSpace + QString::fromUtf8("⊄") + fourPerEmSpace},
        NegationCase {"\\not\\approx", fourPerEmSpace + QString::fromUtf8("≉") + fourPerEmSpace},
        NegationCase {"\\not<", QString::fromUtf8("≮")},
        // No precomposed form: the stroke follows the character itself.
        NegationCase {"\\not\\perp", fourPerEmSpace + QString::fromUtf8("⊥\u0338") + fourPerEmSpace},
        NegationCase {"\\not{x}", QString::fromUtf8("x\u0338")}, NegationCase {"\\not", QString()}));

TEST(MathFaults, TheStrokeJoinsTheRunOfTheStruckCharacter)
{
    const MathString result = typesetFormula(QStringLiteral("\\not{x}"));
    ASSERT_EQ(result.runs().size(), 1);
    EXPECT_TRUE(result.runs()[0].font.italic());
}

struct DeepCase
{
    const char *name;
    QString source;
};

QString repeated(const char *piece, int times, const char *tail = "")
{
    QString result;
    for (int i = 0; i < times; ++i)
        result += QString::fromUtf8(piece);
    return result + QString::fromUtf8(tail);
}

class DeepNesting : public ::testing::TestWithParam<DeepCase>
{
};

// Past the depth cap the rest of the source shows as text; nothing overflows the stack.
TEST_P(DeepNesting, EndsAsSourceText)
{
    const DeepCase &c = GetParam();
    QElapsedTimer timer;
    timer.start();
    const MathString result = typesetFormula(c.source, MathStyle::Display);
    EXPECT_FALSE(result.isEmpty()) << c.name;
    EXPECT_LT(timer.elapsed(), 60000) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, DeepNesting,
    ::testing::Values(DeepCase {"groups", repeated("{", 100000, "x")},
        DeepCase {"fractions", repeated("\\frac{1}{", 800, "x")}, DeepCase {"roots", repeated("\\sqrt{", 800, "x")},
        DeepCase {"scripts", repeated("x^{", 800, "y")}, DeepCase {"fences", repeated("\\left(", 800, "x")},
        DeepCase {"environments", repeated("\\begin{pmatrix}", 800, "x")},
        DeepCase {"negations", repeated("\\not", 20000, "=")}, DeepCase {"bold", repeated("\\mathbf", 20000, "x")},
        DeepCase {"boxes", repeated("\\boxed{", 800, "x")}, DeepCase {"stacks", repeated("\\overset{a}{", 800, "x")}));

TEST(MathFaults, TheDepthCapShowsTheRestAsSource)
{
    const MathString result = typesetFormula(repeated("{", 200, "x\\alpha") + repeated("}", 200));
    EXPECT_TRUE(textOf(result).contains(QStringLiteral("x\\alpha")));
    // Within the cap the same formula is typeset.
    EXPECT_EQ(textOf(typesetFormula(repeated("{", 10, "x\\alpha") + repeated("}", 10))), QString::fromUtf8("xα"));
}

TEST(MathFaults, HugeGridsShowTheirSourceInsteadOfAHugeImage)
{
    const QString rows = repeated("a & b \\\\ ", 2000);
    const QString source = QStringLiteral("\\begin{pmatrix}") + rows + QStringLiteral("\\end{pmatrix} + 1");
    const MathString result = typesetFormula(source);
    EXPECT_EQ(result.imageCount(), 0);
    EXPECT_TRUE(textOf(result).startsWith(QStringLiteral("\\begin{pmatrix}a & b")));
    EXPECT_TRUE(textOf(result).endsWith(QStringLiteral("1")));
    // A long boxed text is too wide for one image.
    const MathString wide
        = typesetFormula(QStringLiteral("\\boxed{\\text{") + repeated("w", 3000) + QStringLiteral("}}"));
    EXPECT_EQ(wide.imageCount(), 0);
    EXPECT_TRUE(textOf(wide).startsWith(QStringLiteral("\\boxed{")));
    // A script pair too large shows its source too.
    const MathString pair = typesetFormula(QStringLiteral("x_{\\text{") + repeated("w", 3000) + QStringLiteral("}}^2"));
    EXPECT_EQ(pair.imageCount(), 0);
    EXPECT_TRUE(textOf(pair).contains(QStringLiteral("_{\\text{")));
}

TEST(MathFaults, AFormulasImagesTogetherStayWithinTheirBudget)
{
    // Each box is tens of thousands of device pixels; together they would pass what is left of the
    // budget (the text before this formula used the rest) long before the formula's work cap.
    const QString box = QStringLiteral("\\boxed{\\text{") + repeated("w", 60) + QStringLiteral("}}");
    QString source;
    for (int i = 0; i < 300; ++i)
        source += box;
    Parser parser = Parser::forFormula(source, mathFont(20), Qt::black, MathStyle::Inline, 2);
    const qreal left = 2.0 * 1024 * 1024;
    *parser.pixelsUsed = kMaxFormulaPixels - left;
    const MathString result = typeset(parser);
    qreal pixels = 0;
    for (const MathRun &run : result.runs()) {
        if (run.isImage())
            pixels += qreal(run.image.width()) * run.image.height();
    }
    EXPECT_FALSE(parser.exhausted());
    EXPECT_GT(result.imageCount(), 10);
    EXPECT_LT(result.imageCount(), 300);
    EXPECT_LE(pixels, left);
    EXPECT_TRUE(textOf(result).contains(QStringLiteral("\\boxed{\\text{www")));
}

TEST(MathFaults, NoImageExceedsTheCaps)
{
    const QString source = repeated("\\frac{", 30, "x") + repeated("}{y}", 30);
    const MathString result = typesetFormula(source, MathStyle::Display, 60);
    for (const MathRun &run : result.runs()) {
        EXPECT_LE(run.imageSize.width(), kMaxImageSide);
        EXPECT_LE(run.imageSize.height(), kMaxImageSide);
    }
}

// Hostile formulas of about 16 KB, each as deep as the nesting cap allows, over and over.
QString hostile(const QString &open, const QString &inner, const QString &close, int depth)
{
    const QString unit = open.repeated(depth) + inner + close.repeated(depth);
    return unit.repeated(16 * 1024 / unit.size() + 1);
}

struct HostileCase
{
    const char *name;
    QString source;
};

class HostileFormula : public ::testing::TestWithParam<HostileCase>
{
};

// Past its work cap a formula is given up as a whole: it shows as its source, as a formula past the
// count cap of a text does.
TEST_P(HostileFormula, ShowsAsItsSource)
{
    const HostileCase &c = GetParam();
    Parser parser = Parser::forFormula(c.source, mathFont(17), Qt::black, MathStyle::Display, 2);
    const MathString typeset = MathTypesetter::typeset(parser);
    EXPECT_TRUE(parser.exhausted()) << c.name;
    EXPECT_FALSE(FormulaImage::draw(c.source, mathFont(17), Qt::black, MathStyle::Display, 2, nullptr, 1e12)) << c.name;
    const RichText display = AIMath::renderDisplay(c.source, {mathFont(17), Qt::black});
    EXPECT_EQ(display.plainText(), c.source) << c.name;
    const QString inlineText = QStringLiteral("before $") + c.source + QStringLiteral("$ after $x^2$");
    const RichText inlined = AIMath::renderInline(inlineText, {mathFont(17), Qt::black});
    EXPECT_TRUE(inlined.plainText().startsWith(QStringLiteral("before $") + c.source + QStringLiteral("$ after ")))
        << c.name;
    // The next formula of the text is still typeset.
    EXPECT_TRUE(inlined.plainText().endsWith(QChar::ObjectReplacementCharacter)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, HostileFormula,
    ::testing::Values(
        HostileCase {"fractions", hostile(QStringLiteral("\\frac{1}{"), QStringLiteral("x"), QStringLiteral("}"), 19)},
        HostileCase {"roots", hostile(QStringLiteral("\\sqrt{"), QStringLiteral("x"), QStringLiteral("}"), 38)},
        HostileCase {"matrices",
            hostile(
                QStringLiteral("\\begin{pmatrix} a & "), QStringLiteral("x"), QStringLiteral(" \\end{pmatrix}"), 12)}));

// The work cap leaves room for every formula people write.
TEST(MathFaults, OrdinaryFormulasStayWithinTheWorkCap)
{
    const QString sheet = QStringLiteral(
        "\\begin{pmatrix} \\frac{a}{b} & \\sqrt[3]{x^2 + y^2} \\\\ \\int_0^1 f(x)\\,dx & \\sum_{i=1}^{n} i^2 "
        "\\end{pmatrix} = \\left( \\frac{\\partial^2 u}{\\partial x^2} + \\frac{\\partial^2 u}{\\partial y^2} "
        "\\right)");
    Parser parser = Parser::forFormula(sheet.repeated(8), mathFont(28), Qt::black, MathStyle::Display, 2);
    const MathString typeset = MathTypesetter::typeset(parser);
    EXPECT_FALSE(parser.exhausted());
    EXPECT_GT(typeset.imageCount(), 8);
}

} // namespace
