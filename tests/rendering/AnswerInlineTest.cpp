// Inline answer text: Markdown by md4c, formulas in place, links, the cache and measuring.

#include "AnswerTextSupport.h"
#include "rendering/AIMathRenderer.h"
#include "rendering/FormulaImage.h"
#include "rendering/InlineMarkdown.h"

#include <QFontInfo>

#include <gtest/gtest.h>

using namespace answertest;
using namespace rendering;

namespace {

// Changes the ink colour together with the appearance, so the light and dark styles differ in
// both.
AIMath::Style style(AIMath::Appearance appearance = AIMath::Appearance::Light)
{
    return {bodyFont(), appearance == AIMath::Appearance::Light ? QColor(20, 20, 30) : QColor(240, 240, 245),
        appearance, 1};
}

TEST(AnswerInline, EmphasisCodeStrikethroughAndLinks)
{
    // Calls the Markdown step directly, without the formula step, so the dollar inside the code
    // span is plain content here.
    const RichText rich = AIMarkdown::inlineText(
        QStringLiteral("a *it* **bold** `co$de` ~~gone~~ [site](https://example.org/x) [bad](javascript:alert(1)) "
                       "[bare](https:///nohost)"),
        bodyFont(), Qt::black);
    EXPECT_EQ(rich.plainText(), QStringLiteral("a it bold co$de gone site bad bare"));
    EXPECT_TRUE(formatOf(rich, QStringLiteral("it")).fontItalic());
    EXPECT_EQ(formatOf(rich, QStringLiteral("bold")).fontWeight(), QFont::Bold);
    const QTextCharFormat code = formatOf(rich, QStringLiteral("co$de"));
    // 17 * 0.94 is 15.98, so code is expected at 16 pixels.
    EXPECT_EQ(code.font().pixelSize(), qRound(17 * 0.94));
    // QFontInfo reports the font that was really matched, not the one requested, so this fails if
    // the fallback is proportional.
    EXPECT_TRUE(QFontInfo(code.font()).fixedPitch());
    EXPECT_TRUE(formatOf(rich, QStringLiteral("gone")).fontStrikeOut());
    const QTextCharFormat site = formatOf(rich, QStringLiteral("site"));
    EXPECT_TRUE(site.fontUnderline());
    EXPECT_TRUE(site.isAnchor());
    EXPECT_EQ(site.anchorHref(), QStringLiteral("https://example.org/x"));
    // Only http and https addresses with a host open; the others are underlined words.
    for (const QString &word : {QStringLiteral("bad"), QStringLiteral("bare")}) {
        const QTextCharFormat other = formatOf(rich, word);
        EXPECT_TRUE(other.fontUnderline()) << word.toStdString();
        EXPECT_FALSE(other.isAnchor()) << word.toStdString();
        EXPECT_TRUE(other.anchorHref().isEmpty()) << word.toStdString();
    }
}

TEST(AnswerInline, OpenableLinks)
{
    // The scheme is compared without regard to case, and a relative path is refused because it has
    // neither scheme nor host.
    EXPECT_TRUE(AIMarkdown::openableLink(QStringLiteral("http://a.b/c")));
    EXPECT_TRUE(AIMarkdown::openableLink(QStringLiteral("HTTPS://a.b")));
    EXPECT_FALSE(AIMarkdown::openableLink(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(AIMarkdown::openableLink(QStringLiteral("mailto:a@b.c")));
    EXPECT_FALSE(AIMarkdown::openableLink(QStringLiteral("/relative")));
    EXPECT_FALSE(AIMarkdown::openableLink(QStringLiteral("javascript:alert(1)")));
}

struct LiteralCase
{
    const char *input;
    const char *shown;
};

class BlockMarkersStayLiteral : public ::testing::TestWithParam<LiteralCase>
{
};

TEST_P(BlockMarkersStayLiteral, InOneBlocksText)
{
    const LiteralCase &c = GetParam();
    EXPECT_EQ(AIMarkdown::inlineText(QString::fromUtf8(c.input), bodyFont(), Qt::black).plainText(),
        QString::fromUtf8(c.shown))
        << c.input;
}

// Each input holds something that Markdown could take as block structure, raw HTML, an entity or
// an escape. Block markers and edge spaces must survive while inline marks still work, as in "*
// star *it*", which loses only the inner stars. "&#0;" becomes U+FFFD, written here as its three
// UTF-8 bytes, and an unknown entity stays as typed.
INSTANTIATE_TEST_SUITE_P(Markers, BlockMarkersStayLiteral,
    ::testing::Values(LiteralCase {"> quoted", "> quoted"}, LiteralCase {"1. first", "1. first"},
        LiteralCase {"2) second", "2) second"}, LiteralCase {"# hash", "# hash"}, LiteralCase {"- dash", "- dash"},
        LiteralCase {"* star *it*", "* star it"}, LiteralCase {"```js", "```js"}, LiteralCase {"***", "***"},
        LiteralCase {"[a]: b", "[a]: b"}, LiteralCase {"  two spaces  ", "  two spaces  "},
        LiteralCase {"    indented", "    indented"}, LiteralCase {"line\n# two\n> three", "line\n# two\n> three"},
        LiteralCase {"a\r# b", "a\r# b"}, LiteralCase {"<b>raw</b>", "<b>raw</b>"},
        LiteralCase {"&amp; &#65; &#0; &bogus;", "& A \xEF\xBF\xBD &bogus;"}, LiteralCase {"\\*not\\*", "*not*"}));

TEST(AnswerInline, FormulasStandInTheirPlace)
{
    AIMath::clearCache();
    const RichText rich = AIMath::renderInline(QStringLiteral("so $a*b*c$ and *emph* with \\(x\\)"), style());
    EXPECT_EQ(formulaCount(rich), 2);
    // A formula's stored source includes its delimiters, so putting the sources back restores the
    // input except for the emphasis marks.
    EXPECT_EQ(withSources(rich), QStringLiteral("so $a*b*c$ and emph with \\(x\\)"));
    // If the stars inside the formula reached the Markdown parser, they could pair with those
    // around "emph" and make the words between italic.
    EXPECT_FALSE(formatOf(rich, QStringLiteral(" and ")).fontItalic());
    EXPECT_TRUE(formatOf(rich, QStringLiteral("emph")).fontItalic());
    // Escaped dollars are plain dollars; prices stay prices.
    EXPECT_EQ(AIMath::renderInline(QStringLiteral("\\$5 or $5 and $10"), style()).plainText(),
        QStringLiteral("$5 or $5 and $10"));
}

TEST(AnswerInline, DisplayFormulaInAParagraphTakesItsOwnLine)
{
    const RichText rich = AIMath::renderInline(QStringLiteral("see \\[x+1\\] end"), style());
    const QString ls(QChar::LineSeparator);
    // The formula is a single object character with a line separator on each side; the spaces of
    // the surrounding text are kept.
    EXPECT_EQ(rich.plainText(),
        QStringLiteral("see ") + ls + QChar::ObjectReplacementCharacter + ls + QStringLiteral(" end"));
    const QTextCharFormat formula = formatOf(rich, QString(QChar::ObjectReplacementCharacter));
    // Display formulas are set larger than the body: 17 * 1.1 is 18.7, which rounds to 19 pixels.
    EXPECT_EQ(formula.font().pixelSize(), qRound(17 * 1.1));
    // Ending the text, it leaves no empty line after it.
    EXPECT_FALSE(AIMath::renderInline(QStringLiteral("see \\[x\\]"), style()).plainText().endsWith(ls));
}

// Private-use characters and object characters already in the text stay text; every formula
// stands once at its own place, also past the old limit of 6,144 placeholders.
TEST(AnswerInline, PlaceholdersAreTrackedOutOfBand)
{
    const QString input = QStringLiteral("\uE000 $a$ \uFFFC $b$ \uE001\uF7FF $c$");
    const RichText rich = AIMath::renderInline(input, style());
    // Formulas are counted by the format of their piece, so the U+FFFC typed in the input does not
    // raise the count to four.
    EXPECT_EQ(formulaCount(rich), 3);
    EXPECT_EQ(withSources(rich), input);

    QString many;
    // Of these 7,000 formulas only kMaxFormulasPerText become objects. The rest must remain as
    // their source, which is why the restored text still equals the input.
    for (int i = 0; i < 7000; ++i)
        many += QStringLiteral("$x_{%1}$ ").arg(i);
    many += QStringLiteral("\uE000\uF7FF");
    const RichText manyRich = AIMath::renderInline(many, style());
    EXPECT_EQ(withSources(manyRich), many);
    EXPECT_EQ(formulaCount(manyRich), AIMath::kMaxFormulasPerText);
}

TEST(AnswerInline, CacheTypesetsEachFormulaOncePerAppearance)
{
    AIMath::clearCache();
    const QString text = QStringLiteral("one $x^2$ two $y_1$");
    // The counter keeps running across tests, so the checks below use the difference from this
    // value.
    const qint64 before = FormulaImage::typesetCount();
    const RichText first = AIMath::cachedInline(text, style());
    const RichText again = AIMath::cachedInline(text, style());
    // Two formulas in the text give 2, and the repeated call adds nothing. The dark style brings
    // it to 4, and the display formula requested twice adds one more, making 5.
    EXPECT_EQ(FormulaImage::typesetCount() - before, 2);
    EXPECT_EQ(first.plainText(), again.plainText());
    AIMath::cachedInline(text, style(AIMath::Appearance::Dark));
    EXPECT_EQ(FormulaImage::typesetCount() - before, 4);
    AIMath::cachedDisplay(QStringLiteral("\\frac{a}{b}"), style());
    AIMath::cachedDisplay(QStringLiteral("\\frac{a}{b}"), style());
    EXPECT_EQ(FormulaImage::typesetCount() - before, 5);
    EXPECT_GT(AIMath::cacheBytes(), 0);
    EXPECT_LE(AIMath::cacheBytes(), AIMath::kCacheBytes);
}

TEST(AnswerInline, CacheStaysWithinItsBound)
{
    AIMath::clearCache();
    // The limit outlives this test, so it is set back at the end. The checks between are EXPECT
    // rather than ASSERT, so the reset runs even when one fails.
    AIMath::setCacheLimit(256 * 1024);
    // arg() replaces both "%1" marks, so text and formula differ on each turn and no entry can be
    // served from an earlier one.
    for (int i = 0; i < 300; ++i)
        AIMath::cachedInline(QStringLiteral("entry %1 with $\\frac{a_{%1}}{b}$").arg(i), style());
    EXPECT_GT(AIMath::cacheBytes(), 0);
    EXPECT_LE(AIMath::cacheBytes(), 256 * 1024);
    AIMath::setCacheLimit(AIMath::kCacheBytes);
    AIMath::clearCache();
}

// A text's formulas share one budget of image pixels; past it a formula gives none (its source
// shows instead).
TEST(AnswerInline, FormulaImagesShareTheTextsPixelBudget)
{
    // The shared value counts pixels used, starting from 0, and 4000 is the most allowed. Both
    // draws get the same pointer, so what the first one uses is missing for the second.
    const auto budget = std::make_shared<qreal>(0);
    const auto first = FormulaImage::draw(QStringLiteral("x^2"), bodyFont(), Qt::black,
        MathTypesetter::MathStyle::Inline, 1, budget, 4000);
    // The first, smaller formula has to fit; otherwise the refusal below would not show that the
    // budget is shared.
    ASSERT_TRUE(first);
    EXPECT_GT(*budget, 0);
    const auto second = FormulaImage::draw(QStringLiteral("\\frac{a+b+c+d}{e+f+g+h}"), bodyFont(), Qt::black,
        MathTypesetter::MathStyle::Inline, 1, budget, 4000);
    EXPECT_FALSE(second);
}

TEST(AnswerInline, MeasureWrapsAtAWidth)
{
    const RichText rich = AIMath::renderInline(
        QStringLiteral("a long sentence with a formula $\\frac{a}{b}$ that wraps over several lines"), style());
    const AIMath::Measure natural = AIMath::measure(rich, bodyFont());
    const AIMath::Measure narrow = AIMath::measure(rich, bodyFont(), 120.0);
    // Shows that the text is wider than 120 on one line, so the narrow measure really has to wrap.
    EXPECT_GT(natural.size.width(), 120);
    EXPECT_LE(narrow.size.width(), 120);
    EXPECT_GT(narrow.size.height(), natural.size.height());
    EXPECT_GT(natural.firstBaseline, 0);
    // The natural width is a whole number of pixels, rounded up.
    EXPECT_EQ(natural.size.width(), std::ceil(natural.size.width()));
    EXPECT_EQ(AIMath::measure(RichText(), bodyFont()).firstBaseline, 0);
}

// A megabyte of answer text with unclosed fences and 10,000 dollar signs renders at once.
TEST(AnswerInline, HostileTextRendersWithoutHanging)
{
    QString hostile;
    // The first 10,000 pieces carry the unclosed markers, about 219,000 characters in all; plain
    // words fill the rest up to a million.
    for (int i = 0; hostile.size() < 1'000'000; ++i)
        hostile += i < 10000 ? QStringLiteral("```x $%1 text `` \\( ").arg(i) : QStringLiteral("plain words here ");
    const RichText rich = AIMath::renderInline(hostile, style());
    // Markdown may consume some markers, so the length is only compared with a lower bound, which
    // still shows that the bulk of the text was kept.
    EXPECT_GT(rich.length(), 900'000);
}

} // namespace
