// The main loop, arguments, the dispatcher and its fall-backs, text and face commands, spacing.

#include "MathTestSupport.h"

#include <QDir>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

#include <algorithm>

using namespace mathtest;

namespace {

// The cases below use these for the spacing rules: thin spaces around binary operators such as +,
// four-per-em spaces around relations such as = and arrows, a six-per-em space after a comma.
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

// The comparison covers the characters only, including the kinds of space, which look alike in a
// failure message. Fonts and sizes are checked by the tests further down.
TEST_P(PlainTextCases, GiveTheExpectedCharacters)
{
    const TextCase &c = GetParam();
    EXPECT_EQ(textOf(typesetFormula(QString::fromUtf8(c.source))), c.expected) << c.source;
}

// Some rows fix fall-backs. A sign with nothing before it, or only an empty group, gets no spaces.
// An unknown command stays as typed, but the braces after it go, so \foo{x} gives \foox. A stray
// closing brace is kept, an unclosed opening one vanishes, and an unsupported environment comes
// back verbatim. Commands such as \label, \hspace and \phantom must swallow their argument as
// well, or it would appear in the text. The null delimiter of \left. leaves no character.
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
    // Neighbouring characters of the same font share a run: the digit and the alpha are both
    // upright, so the three characters make two runs.
    ASSERT_EQ(result.runs().size(), 2);
    EXPECT_EQ(result.runs()[0].text, QStringLiteral("a"));
    EXPECT_TRUE(result.runs()[0].font.italic());
    EXPECT_FALSE(result.runs()[1].font.italic());
    for (const MathRun &run : result.runs())
        EXPECT_EQ(run.color, QColor(Qt::black));
}

TEST(MathCore, FaceCommands)
{
    // \mathbf drops the slant a letter normally has, while \boldsymbol keeps it and adds the
    // weight.
    const MathString bold = typesetFormula(QStringLiteral("\\mathbf{x}"));
    ASSERT_EQ(bold.runs().size(), 1);
    EXPECT_TRUE(bold.runs()[0].font.bold());
    EXPECT_FALSE(bold.runs()[0].font.italic());
    const MathString boldItalic = typesetFormula(QStringLiteral("\\boldsymbol{x}"));
    EXPECT_TRUE(boldItalic.runs()[0].font.bold());
    EXPECT_TRUE(boldItalic.runs()[0].font.italic());
    // A digit is upright by default, so an italic one proves that the command took effect.
    const MathString italicDigit = typesetFormula(QStringLiteral("\\mathit{2}"));
    EXPECT_TRUE(italicDigit.runs()[0].font.italic());
    const MathString upright = typesetFormula(QStringLiteral("\\mathrm{d}x"));
    // The upright face ends with the argument: d and x need a run each because x is italic again.
    ASSERT_EQ(upright.runs().size(), 2);
    EXPECT_FALSE(upright.runs()[0].font.italic());
    EXPECT_TRUE(upright.runs()[1].font.italic());
    // A math-named text command with commands inside is parsed and set upright.
    const MathString parsed = typesetFormula(QStringLiteral("\\mathrm{x\\alpha}"));
    EXPECT_EQ(textOf(parsed), QString::fromUtf8("xα"));
    for (const MathRun &run : parsed.runs())
        EXPECT_FALSE(run.font.italic());
}

// Only the count, both ends and one starred name are pinned, so a swap in the middle of the list
// would pass here.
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
    // The one parser is read from start to end, each call going on where the one before stopped,
    // so the checks below cannot be reordered. Spaces before an argument are skipped.
    Parser parser = Parser::forFormula(
        QStringLiteral(" {a{b}c} \\alpha2 \\, [x{]}y] z"), mathFont(20), Qt::black, MathStyle::Inline);
    // Only the outer braces are removed; the inner pair belongs to the argument.
    EXPECT_EQ(rawArgument(parser), QStringLiteral("a{b}c"));
    // A command is taken whole as one argument. Its name ends at the digit, which is left for the
    // next call.
    EXPECT_EQ(rawArgument(parser), QStringLiteral("\\alpha"));
    EXPECT_EQ(rawArgument(parser), QStringLiteral("2"));
    EXPECT_EQ(rawArgument(parser), QStringLiteral("\\,"));
    // The bracket inside braces does not close the optional argument.
    EXPECT_EQ(optionalArgument(parser), QStringLiteral("x{]}y"));
    // With no opening bracket next, the result is nullopt rather than an empty string, and the z
    // must remain for the following call.
    EXPECT_EQ(optionalArgument(parser), std::nullopt);
    EXPECT_EQ(rawArgument(parser), QStringLiteral("z"));
    // Reading at the end gives an empty string, so callers cannot tell it from an empty group by
    // the result alone.
    EXPECT_EQ(rawArgument(parser), QString());
    Parser open = Parser::forFormula(QStringLiteral("{ab"), mathFont(20), Qt::black, MathStyle::Inline);
    // Without a closing brace the argument runs to the end of the formula.
    EXPECT_EQ(rawArgument(open), QStringLiteral("ab"));
    EXPECT_TRUE(open.atEnd());
}

TEST(MathCore, CharactersAreGraphemeClusters)
{
    // e with a combining acute is one character: an upright glyph, not an italic e.
    const MathString result = typesetFormula(QString::fromUtf8("e\u0301"));
    // One run shows that the combining accent was not split off into a run of its own.
    ASSERT_EQ(result.runs().size(), 1);
    EXPECT_FALSE(result.runs()[0].font.italic());
}

TEST(MathCore, AFontInPixelsIsTakenAsTheSameSize)
{
    QFont font = mathFont(10);
    // From here on the font has no point size: Qt reports -1 for a font set in pixels. Sizes
    // derived from that would be negative, so the parser has to turn the 24 pixels into a point
    // size of 24.
    font.setPixelSize(24);
    const Parser parser = Parser::forFormula(QStringLiteral("x"), font, Qt::black, MathStyle::Inline);
    EXPECT_DOUBLE_EQ(fontSize(parser.font), 24);
    EXPECT_GT(parser.font.pointSizeF(), 0);
}

// Ink boxes of the glyphs of a one-run formula, in the coordinates of its drawn box.
QList<QRectF> glyphInks(const Typeset &box)
{
    // Ink means the real outline of a glyph, not its advance or line height, so the accent test
    // can see glyphs touch or leave the box.
    QList<QRectF> inks;
    for (const Typeset::Placed &placed : box.placed) {
        // The y axis points down, so a raised run subtracts its offset. Glyph positions count from
        // the top of the text line, hence the ascent: baseline 20, offset 7.2 and ascent 10 put
        // that top at 2.8.
        const QPointF origin(placed.x, box.baseline - placed.run.baselineOffset - placed.ascent);
        for (const QGlyphRun &run : placed.glyphs) {
            for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i)
                inks.append(run.rawFont().boundingRect(run.glyphIndexes()[i]).translated(run.positions()[i] + origin));
        }
    }
    return inks;
}

TEST(MathCore, AccentsSitJustAboveTheirLetterAndStayInTheirBox)
{
    // Where an accent lands depends on the font's own glyphs, so each formula is tried in two
    // families and at three sizes.
    for (const char *family : {"DejaVu Serif", "DejaVu Sans"}) {
        for (const char *source : {"\\hat{\\beta}", "\\hat\\theta", "\\bar{\\beta}", "\\tilde{\\delta}", "\\hat{d}",
                 "\\check{\\lambda}", "\\hat{x}", "\\bar{a}", "\\vec{\\beta}", "\\hatbeta", "\\mathrm{\\hat{x}}"}) {
            for (const qreal size : {13.0, 20.0, 31.0}) {
                QFont font = mathFont(size);
                font.setFamilies({QString::fromLatin1(family), QStringLiteral("STIXGeneral")});
                // The parser is made by hand because the test has to choose the font family, not
                // just the size.
                Parser parser = Parser::forFormula(QString::fromUtf8(source), font, Qt::black, MathStyle::Inline);
                const Typeset box = measure(typeset(parser));
                const std::string name = std::string(family) + " " + source + " at " + std::to_string(int(size));
                QList<QRectF> inks = glyphInks(box);
                ASSERT_FALSE(inks.isEmpty()) << name;
                // Comes before the single-glyph case is left, so a ready-made accented letter is
                // checked against the top edge as well.
                EXPECT_GE(inks[0].top(), 0) << name << ": cut off at the top";
                if (inks.size() == 1)
                    continue; // the font has the accented letter as one glyph
                // The sorting below can tell letter from accent only if there are exactly these
                // two glyphs.
                ASSERT_EQ(inks.size(), 2) << name;
                // The letter is the glyph with the larger ink; the other is its accent.
                std::sort(inks.begin(), inks.end(), [](const QRectF &left, const QRectF &right) {
                    return left.width() * left.height() > right.width() * right.height();
                });
                const QRectF &letter = inks[0];
                const QRectF &accent = inks[1];
                // With y pointing down, the accent's bottom must have the smaller value, which
                // leaves a real gap.
                EXPECT_LT(accent.bottom(), letter.top()) << name << ": the accent runs into the letter";
                // The gap may be at most 0.31 of the font size, for example 6.2 at size 20.
                EXPECT_LE(letter.top() - accent.bottom(), 0.31 * size) << name << ": the accent floats away";
                EXPECT_GE(accent.top(), 0) << name << ": the accent is cut off at the top";
                // One unit of tolerance is allowed at the bottom edge.
                EXPECT_LE(letter.bottom(), box.size.height() + 1) << name;
            }
        }
    }
}

TEST(MathCore, AccentsScreenshot)
{
    const Typeset box = measure(typesetFormula(
        QStringLiteral("\\hat{\\beta}\\quad \\hat\\theta\\quad \\hat{d}\\quad \\hat{x}"), MathStyle::Inline, 48));
    // The 20 extra pixels of width give a margin of 10 on each side, as drawing starts at x = 10.
    QImage image(box.size.toSize() + QSize(20, 0), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The block ends the painter before the image is saved.
        QPainter painter(&image);
        box.draw(painter, QPointF(10, 0));
    }
    const QString folder
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"))
        + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // Only the saving is checked; how the accents look is left to whoever opens the picture.
    EXPECT_TRUE(image.save(folder + QStringLiteral("/typeset-accents.png")));
}

TEST(MathCore, AnAccentThatClearsItsLetterStaysWhereTheFontPutsIt)
{
    // Over a small letter the accent keeps the font's own place: the box is no taller than the letter's.
    for (const char *source : {"\\hat{x}", "\\bar{a}", "\\tilde{n}"}) {
        // Takes the text after the first brace and drops the last character: \hat{x} becomes x}
        // and then x. It fits only sources with a single braced argument at the end.
        const QString plain = QString::fromUtf8(source).section(QLatin1Char('{'), 1).chopped(1);
        const Typeset accented = measure(typesetFormula(QString::fromUtf8(source)));
        const Typeset letter = measure(typesetFormula(plain));
        // The values are compared exactly, since an accent that had to be moved up would make the
        // box taller.
        EXPECT_EQ(accented.baseline, letter.baseline) << source;
        EXPECT_EQ(accented.size, letter.size) << source;
    }
}

TEST(MathCore, MeasureAndDraw)
{
    const MathString result = typesetFormula(QStringLiteral("x+1"));
    const Typeset box = measure(result);
    EXPECT_GT(box.size.width(), 20);
    EXPECT_GT(box.baseline, 10);
    // A height equal to its own ceiling is a whole number.
    EXPECT_EQ(box.size.height(), std::ceil(box.size.height()));
    QImage image(box.size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter has to be finished before the pixels are read.
        QPainter painter(&image);
        box.draw(painter, QPointF(0, 0));
    }
    // The search stops at the first pixel clearly darker than the white ground; antialiased edges
    // alone could be too light to count.
    bool dark = false;
    for (int y = 0; y < image.height() && !dark; ++y)
        for (int x = 0; x < image.width() && !dark; ++x)
            dark = qGray(image.pixel(x, y)) < 100;
    EXPECT_TRUE(dark) << "glyphs were drawn";
    // An empty formula takes no room at all, not even the height of a line.
    const Typeset empty = measure(MathString());
    EXPECT_EQ(empty.size, QSizeF(0, 0));
    EXPECT_EQ(empty.baseline, 0);
}

} // namespace
