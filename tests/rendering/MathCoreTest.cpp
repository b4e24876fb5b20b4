// The main loop, arguments, the dispatcher and its fall-backs, text and face commands, spacing.

#include "MathTestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace mathtest;

namespace {

const QString thin(QChar(0x2009));
const QString fourPerEm(QChar(0x2005));
const QString sixPerEm(QChar(0x2006));

struct TextCase
{
    const char *source;
    QString expected;
};

class PlainTextCases : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(PlainTextCases, GiveTheExpectedCharacters)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(textOf(typesetFormula(QString::fromUtf8(c.source))), c.expected) << c.source;
}

INSTANTIATE_TEST_SUITE_P(Core, PlainTextCases,
    ::testing::Values(TextCase {"a+b", "a" + thin + "+" + thin + "b"}, TextCase {"-a", "-a"},
        TextCase {"a=-b", "a" + fourPerEm + "=" + fourPerEm + thin + "-" + thin + "b"}, TextCase {"{}-1", "-1"},
        TextCase {"x'", QString::fromUtf8("x′")}, TextCase {"a,b", "a," + sixPerEm + "b"}, TextCase {"a~b", "a b"},
        TextCase {"a b", "ab"}, TextCase {"\\alpha\\beta", QString::fromUtf8("αβ")}, TextCase {"\\foo{x}", "\\foox"},
        TextCase {"\\text{a b}", "a b"}, TextCase {"\\text x", "x"}, TextCase {"\\text{a_b}", "a_b"},
        TextCase {"\\text{a\\ b}", "a b"}, TextCase {"\\mathrm{d}x", "dx"}, TextCase {"\\color{red}x", "x"},
        TextCase {"\\textcolor{red}{x}", "x"}, TextCase {"\\tag{3}", QString(QChar(0x2003)) + "(3)"},
        TextCase {"x}", "x}"}, TextCase {"{x", "x"}, TextCase {"\\", "\\"}, TextCase {"", ""},
        TextCase {"\\{\\}\\$\\%\\#\\&\\_", "{}$%#&_"},
        TextCase {"a\\,b\\:c\\>d\\;e\\!f", "a" + thin + "b" + fourPerEm + "c" + fourPerEm + "d" + QChar(0x2004) + "ef"},
        TextCase {"a\\ b\\\\c", "a b c"}, TextCase {"\\|", QString(QChar(0x2016))},
        TextCase {"\\quad\\qquad\\enspace\\thinspace", QString(3, QChar(0x2003)) + QChar(0x2002) + QChar(0x2009)},
        TextCase {"\\label{x}\\hspace{1em}\\phantom{y}a\\hline\\limits", "a"}, TextCase {"\\end{x}a", "a"},
        TextCase {"\\overbrace{ab}", "ab"}, TextCase {"\\operatorname*{argmax}", "argmax"},
        TextCase {"\\bmod", fourPerEm + "mod" + fourPerEm},
        TextCase {"\\pmod{n}", QString(QChar(0x2003)) + "(mod" + fourPerEm + "n)"},
        TextCase {"\\var\\hatbeta", QString::fromUtf8("Varβ̂")},
        TextCase {"a\\times b", "a" + thin + QChar(0x00D7) + thin + "b"},
        TextCase {"\\times b", QString(QChar(0x00D7)) + "b"},
        TextCase {"x\\to y", "x" + fourPerEm + QChar(0x2192) + fourPerEm + "y"},
        TextCase {"\\Uparrow", QString(QChar(0x21D1))}, TextCase {"\\vec{v}", QString::fromUtf8("v⃗")},
        TextCase {"\\xrightarrow{f}", fourPerEm + QChar(0x27F6) + fourPerEm + "f"},
        TextCase {"\\mathbb{R}", QString::fromUtf8("ℝ")}, TextCase {"\\mathbb{Q}", QString::fromUtf8("ℚ")},
        TextCase {"\\mathbb{A}", QString::fromUtf8("𝔸")}, TextCase {"\\mathbb{1}", QString::fromUtf8("𝟙")},
        TextCase {"\\mathbb{2}", "2"}, TextCase {"\\mathbb{R N}", QString::fromUtf8("ℝℕ")},
        TextCase {"\\mathcal{L}", QString::fromUtf8("ℒ")}, TextCase {"\\mathcal{A}", QString::fromUtf8("𝒜")},
        TextCase {"\\mathfrak{g}", QString::fromUtf8("𝔤")},
        TextCase {"\\mathcal{\\alpha}", QString::fromUtf8("\\𝒶𝓁𝓅𝒽𝒶")},
        TextCase {"\\overline{AB}", QString::fromUtf8("A̅B̅")},
        TextCase {"\\underline{\\text{a b}}", QString::fromUtf8("a̲ b̲")}, TextCase {"\\left( x \\right)", "(x)"},
        TextCase {"\\right)", ")"}, TextCase {"\\left\\langle x \\right\\rangle", QString::fromUtf8("⟨x⟩")},
        TextCase {"\\left\\| x \\right\\|", QString::fromUtf8("‖x‖")}, TextCase {"\\left. x \\right|", "x|"},
        TextCase {"\\left\\foo x \\right)", "x)"},
        TextCase {"\\begin{tabular}{cc} a \\end{tabular}", "\\begin{tabular}{cc} a \\end{tabular}"}));

TEST(MathCore, LettersAreItalicAndEverythingElseUpright)
{
    const MathString result = typesetFormula(QStringLiteral("a2\\alpha"));
    ASSERT_EQ(result.runs().size(), 2);
    EXPECT_EQ(result.runs()[0].text, QStringLiteral("a"));
    EXPECT_TRUE(result.runs()[0].font.italic());
    EXPECT_FALSE(result.runs()[1].font.italic());
    for (const MathRun &run : result.runs())
        EXPECT_EQ(run.color, QColor(Qt::black));
}

TEST(MathCore, FaceCommands)
{
    const MathString bold = typesetFormula(QStringLiteral("\\mathbf{x}"));
    ASSERT_EQ(bold.runs().size(), 1);
    EXPECT_TRUE(bold.runs()[0].font.bold());
    EXPECT_FALSE(bold.runs()[0].font.italic());
    const MathString boldItalic = typesetFormula(QStringLiteral("\\boldsymbol{x}"));
    EXPECT_TRUE(boldItalic.runs()[0].font.bold());
    EXPECT_TRUE(boldItalic.runs()[0].font.italic());
    const MathString italicDigit = typesetFormula(QStringLiteral("\\mathit{2}"));
    EXPECT_TRUE(italicDigit.runs()[0].font.italic());
    const MathString upright = typesetFormula(QStringLiteral("\\mathrm{d}x"));
    ASSERT_EQ(upright.runs().size(), 2);
    EXPECT_FALSE(upright.runs()[0].font.italic());
    EXPECT_TRUE(upright.runs()[1].font.italic());
    // A math-named text command with commands inside is parsed and set upright.
    const MathString parsed = typesetFormula(QStringLiteral("\\mathrm{x\\alpha}"));
    EXPECT_EQ(textOf(parsed), QString::fromUtf8("xα"));
    for (const MathRun &run : parsed.runs())
        EXPECT_FALSE(run.font.italic());
}

TEST(MathCore, SupportedEnvironmentsAreTheTwentyNineInOrder)
{
    const QStringList &names = supportedEnvironments();
    ASSERT_EQ(names.size(), 29);
    EXPECT_EQ(names.first(), QStringLiteral("aligned"));
    EXPECT_EQ(names.last(), QStringLiteral("subarray"));
    EXPECT_TRUE(isSupportedEnvironment(QStringLiteral("align*")));
    EXPECT_FALSE(isSupportedEnvironment(QStringLiteral("tabular")));
}

TEST(MathCore, ArgumentReaders)
{
    Parser parser = Parser::forFormula(
        QStringLiteral(" {a{b}c} \\alpha2 \\, [x{]}y] z"), mathFont(20), Qt::black, MathStyle::Inline);
    EXPECT_EQ(rawArgument(parser), QStringLiteral("a{b}c"));
    EXPECT_EQ(rawArgument(parser), QStringLiteral("\\alpha"));
    EXPECT_EQ(rawArgument(parser), QStringLiteral("2"));
    EXPECT_EQ(rawArgument(parser), QStringLiteral("\\,"));
    EXPECT_EQ(optionalArgument(parser), QStringLiteral("x{]}y"));
    EXPECT_EQ(optionalArgument(parser), std::nullopt);
    EXPECT_EQ(rawArgument(parser), QStringLiteral("z"));
    EXPECT_EQ(rawArgument(parser), QString());
    Parser open = Parser::forFormula(QStringLiteral("{ab"), mathFont(20), Qt::black, MathStyle::Inline);
    EXPECT_EQ(rawArgument(open), QStringLiteral("ab"));
    EXPECT_TRUE(open.atEnd());
}

TEST(MathCore, CharactersAreGraphemeClusters)
{
    // e with a combining acute is one character: an upright glyph, not an italic e.
    const MathString result = typesetFormula(QString::fromUtf8("e\u0301"));
    ASSERT_EQ(result.runs().size(), 1);
    EXPECT_FALSE(result.runs()[0].font.italic());
}

TEST(MathCore, AFontInPixelsIsTakenAsTheSameSize)
{
    QFont font = mathFont(10);
    font.setPixelSize(24);
    const Parser parser = Parser::forFormula(QStringLiteral("x"), font, Qt::black, MathStyle::Inline);
    EXPECT_DOUBLE_EQ(fontSize(parser.font), 24);
    EXPECT_GT(parser.font.pointSizeF(), 0);
}

TEST(MathCore, MeasureAndDraw)
{
    const MathString result = typesetFormula(QStringLiteral("x+1"));
    const Typeset box = measure(result);
    EXPECT_GT(box.size.width(), 20);
    EXPECT_GT(box.baseline, 10);
    EXPECT_EQ(box.size.height(), std::ceil(box.size.height()));
    QImage image(box.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        box.draw(painter, QPointF(0, 0));
    }
    bool dark = false;
    for (int y = 0; y < image.height() && !dark; ++y)
        for (int x = 0; x < image.width() && !dark; ++x)
            dark = qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(dark) << "glyphs were drawn";
    const Typeset empty = measure(MathString());
    EXPECT_EQ(empty.size, QSizeF(0, 0));
    EXPECT_EQ(empty.baseline, 0);
}

} // namespace
