// The corpus of formulas students and AI answers write: every one typesets without a crash and
// without a command the typesetter knows showing as literal text. Also draws a formula sheet at two
// sizes in light and dark for a reviewer (PNG files under $VARNEL_TEST_OUTPUT/screenshots).

#include "MathTestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace mathtest;

namespace {

// Commands of the corpus that the typesetter deliberately does not cover; they show literally.
const QSet<QString> kUncovered
    = {QStringLiteral("therefore"), QStringLiteral("beth"), QStringLiteral("choose"), QStringLiteral("trianglelefteq")};

TEST(FormulaCorpus, EveryFormulaTypesetsWithoutLiteralKnownCommands)
{
    const QStringList formulas = formulaCorpus();
    // Guards against a corpus that failed to load, with which the loops below would check little
    // or nothing.
    ASSERT_GE(formulas.size(), 500);
    // Matches a backslash followed by letters and captures the name without the backslash, the
    // form that isKnownCommand and kUncovered use.
    const QRegularExpression literalCommand(QStringLiteral("\\\\([A-Za-z]+)"));
    // Collects the uncovered commands that really showed up, over both styles, for the comparison
    // at the end.
    QSet<QString> uncoveredSeen;
    for (const MathStyle style : {MathStyle::Inline, MathStyle::Display}) {
        for (const QString &formula : formulas) {
            const MathString result = typesetFormula(formula, style, 17);
            EXPECT_FALSE(result.isEmpty()) << qPrintable(formula);
            QString text;
            for (const MathRun &run : result.runs()) {
                EXPECT_LE(run.imageSize.width(), kMaxImageSide);
                EXPECT_FALSE(run.isImage() && run.image.isNull()) << qPrintable(formula);
                if (run.isImage())
                    continue;
                // Joins the text runs of one formula for the brace and caret checks below; image
                // runs have been skipped by then.
                text += run.text;
                // A literal command is upright, so the italic letters after it are another run.
                auto matches = literalCommand.globalMatch(run.text);
                while (matches.hasNext()) {
                    const QString name = matches.next().captured(1);
                    // Two separate demands: a command the typesetter knows may never show as text,
                    // and one it does not know must be listed in kUncovered. A new unsupported
                    // command in the corpus therefore fails until it is listed.
                    EXPECT_FALSE(isKnownCommand(name))
                        << "\\" << qPrintable(name) << " shown in " << qPrintable(formula);
                    EXPECT_TRUE(kUncovered.contains(name))
                        << "\\" << qPrintable(name) << " unknown in " << qPrintable(formula);
                    uncoveredSeen.insert(name);
                }
            }
            // No argument braces or script markers are left over as text.
            if (!formula.contains(QLatin1String("\\{")) && !formula.contains(QLatin1String("\\}"))
                && !formula.contains(QLatin1String("brace")) && !formula.contains(QLatin1String("choose"))) {
                // Formulas that ask for visible braces, through an escaped brace or a command with
                // "brace" in its name, are left out, as are those with "choose", which is not
                // covered.
                EXPECT_FALSE(text.contains(QLatin1Char('{')) || text.contains(QLatin1Char('}'))) << qPrintable(formula);
            }
            EXPECT_FALSE(text.contains(QLatin1Char('^'))) << qPrintable(formula);
        }
    }
    // Works in the other direction too: an entry of kUncovered that no formula shows any more
    // fails here, so the list has to shrink when the typesetter learns a command or the corpus
    // drops it.
    EXPECT_EQ(uncoveredSeen, kUncovered);
}

// Adjacent literals without a comma between them are one formula. The position in the array also
// selects the style, so inserting an entry changes the style of some that follow.
const char *const kSheet[] = {
    "x = \\frac{-b \\pm \\sqrt{b^2 - 4ac}}{2a}",
    "\\int_{-\\infty}^{\\infty} e^{-x^2} \\, dx = \\sqrt{\\pi}",
    "\\sum_{n=1}^{\\infty} \\frac{1}{n^2} = \\frac{\\pi^2}{6}",
    "\\lim_{x \\to 0} \\frac{\\sin x}{x} = 1",
    "f(x) = \\begin{cases} x^2 & x \\geq 0 \\\\ -x & x < 0 \\end{cases}",
    "A = \\begin{pmatrix} 1 & 2 \\\\ 3 & 4 \\end{pmatrix}, \\quad \\det A = \\begin{vmatrix} a & b \\\\ c & d "
    "\\end{vmatrix}",
    "\\begin{aligned} (x+1)^2 &= x^2 + 2x + 1 \\\\ &= x(x + 2) + 1 \\end{aligned}",
    "\\left( \\frac{a}{b} \\right)^2 \\left[ \\frac{c}{d} \\right] \\left\\{ \\frac{e}{f} \\right\\} \\left\\langle "
    "\\frac{g}{h} \\right\\rangle \\left\\| \\frac{i}{j} \\right\\|",
    "\\binom{n}{k} = \\frac{n!}{k!(n-k)!}, \\quad \\sqrt[3]{x^2 + 1}",
    "\\mathrm{N_2 + 3H_2 \\rightleftharpoons 2NH_3}, \\quad \\mathrm{CaCO_3 \\xrightarrow{\\Delta} CaO + CO_2}",
    "P(A \\mid B) = \\frac{P(B \\mid A) P(A)}{P(B)}, \\quad X \\sim \\mathcal{N}(\\mu, \\sigma^2)",
    "\\mathbb{N} \\subset \\mathbb{Z} \\subset \\mathbb{Q} \\subset \\mathbb{R}, \\quad x \\not\\in A, \\; a "
    "\\not\\equiv b",
    "\\hat{\\beta} = (X^\\top X)^{-1} X^\\top y, \\quad \\vec{v} \\cdot \\vec{w}, \\quad \\overline{AB}",
    "\\boxed{E = mc^2} \\quad \\overset{\\text{def}}{=} \\quad \\underset{n \\to \\infty}{\\lim} a_n",
    "\\bigl( x \\bigr) \\Bigl( x \\Bigr) \\biggl( x \\biggr) \\Biggl( x \\Biggr)",
    "\\left\\lfloor \\frac{n}{2} \\right\\rfloor + \\left\\lceil \\frac{n}{2} \\right\\rceil = n",
    "\\begin{bmatrix} a_{11} & \\cdots & a_{1n} \\\\ \\vdots & \\ddots & \\vdots \\\\ a_{m1} & \\cdots & a_{mn} "
    "\\end{bmatrix}",
    "\\cfrac{1}{1 + \\cfrac{1}{1 + x}} \\quad a^{b^{c}} \\quad x_{i_j}",
};

// Uses the temporary folder when the variable is not set. mkpath creates missing parents and
// accepts an existing folder; its result is not checked here, so a failure surfaces when the sheet
// is saved.
QString outputFolder()
{
    const QString root
        = qEnvironmentVariable("VARNEL_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/varnel-test-output"));
    const QString folder = root + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

struct Scheme
{
    const char *name;
    QColor canvas;
    QColor ink;
};

TEST(FormulaCorpus, FormulaSheetScreenshots)
{
    // Without the font the sheets would not be representative. That is an error on CI, while a
    // developer's machine just skips the test.
    if (!mathFontInstalled()) {
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "fonts-stix is not installed (scripts/install-deps.sh installs it)";
        GTEST_SKIP() << "fonts-stix is not installed (scripts/install-deps.sh installs it)";
    }
    // The canvas and ink colours of the app's light and dark schemes.
    const Scheme schemes[]
        = {{"light", QColor(0xF4F6FA), QColor(0x131A2B)}, {"dark", QColor(0x0D1220), QColor(0xEEF2F9)}};
    for (const qreal size : {17.0, 28.0}) {
        for (const Scheme &scheme : schemes) {
            // The first pass typesets and measures the lines, because the image size must be known
            // before anything can be painted. The kept results are drawn in a second pass.
            QList<Typeset> lines;
            qreal width = 0;
            qreal height = 16;
            int index = 0;
            for (const char *formula : kSheet) {
                // Counting from 0, formulas 1, 4, 7 and so on are set inline and the others as
                // display, so one sheet shows both styles.
                const MathStyle style = index++ % 3 == 1 ? MathStyle::Inline : MathStyle::Display;
                // The last argument matches the sheet's device pixel ratio of 2 set below.
                Parser parser = Parser::forFormula(QString::fromUtf8(formula), mathFont(size), scheme.ink, style, 2);
                lines.append(measure(typeset(parser)));
                width = std::max(width, lines.last().size.width());
                height += lines.last().size.height() + size * 0.6;
            }
            // Sizes are doubled because the image counts device pixels. The 32 is a margin of 16
            // on both sides; height already starts with the top margin, so only the bottom one is
            // added.
            QImage sheet(QSize(int(width + 32) * 2, int(height + 16) * 2), QImage::Format_ARGB32_Premultiplied);
            // Lets the painter work in the same logical units as the measured sizes, so positions
            // below are not doubled.
            sheet.setDevicePixelRatio(2);
            sheet.fill(scheme.canvas);
            {
                // The inner block ends the painter before the image is saved and its pixels are
                // read.
                QPainter painter(&sheet);
                painter.setRenderHints(
                    QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
                qreal y = 16;
                for (const Typeset &line : lines) {
                    line.draw(painter, QPointF(16, y));
                    // Must advance exactly as the height sum above does, or the last lines would
                    // run off the sheet. The gap is 10.2 at size 17 and 16.8 at size 28.
                    y += line.size.height() + size * 0.6;
                }
            }
            const QString path = QStringLiteral("%1/formula-sheet-%2-%3.png")
                                     .arg(outputFolder())
                                     .arg(int(size))
                                     .arg(QLatin1String(scheme.name));
            ASSERT_TRUE(sheet.save(path));
            // Ink was drawn: some pixels have the ink colour's lightness.
            int inked = 0;
            // These loops run over device pixels, and the step of 2 samples one in each two-by-two
            // block.
            for (int y = 0; y < sheet.height(); y += 2)
                for (int x = 0; x < sheet.width(); x += 2)
                    inked += std::abs(qGray(sheet.pixel(x, y)) - qGray(scheme.ink.rgb())) < 40 ? 1 : 0;
            // The canvas cannot count as ink: in the light scheme the grey values are 245 for the
            // canvas and 26 for the ink, in the dark one 18 and 241, all far more than 40 apart. A
            // blank sheet would therefore give 0.
            EXPECT_GT(inked, 1000) << qPrintable(path);
        }
    }
}

} // namespace
