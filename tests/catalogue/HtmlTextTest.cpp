/*
 * Pins how HTML fragments become plain text, first through the whole conversion and then through
 * its helpers for block tags, character references and white space. Most tests are tables of input
 * and expected output, so a new case is a new row. The rules that span them are that input which
 * is not valid markup stays as text, that replaced references are not read again, and that
 * positions count user-perceived characters, not UTF-16 units.
 */
#include "catalogue/HtmlText.h"

#include <QList>

#include <gtest/gtest.h>

#include <utility>

using namespace catalogue;

namespace {

// Turns a QString into a type that a test message can print.
std::string show(const QString &text)
{
    return text.toStdString();
}

} // namespace

TEST(PlainTextFromHTML, ConvertsFragments)
{
    // Several rows sit on a limit. Three br tags give three breaks, which are cut to two. "1<2"
    // stays because a digit cannot start a tag name, and "x <y z" because no ">" follows.
    // 4294967296 is 2 to the power of 32 and would wrap to 0 in a 32-bit number; D800 is a
    // surrogate and 110000 lies past the last code point, so all three stay as written.
    // "#0000000065" is eleven characters long and decodes; one more zero makes twelve and it does
    // not.
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {QStringLiteral("<p> </p>\n <br/>\t<div></div>"), QString()},
        {QStringLiteral("a<br>b"), QStringLiteral("a\nb")},
        {QStringLiteral("a<br><br><br>b"), QStringLiteral("a\n\nb")},
        {QStringLiteral("<span>a</span><span>b</span>"), QStringLiteral("ab")},
        {QStringLiteral("<p>First  <b>second</b></p>\n\n\n<ul><li>One</li><li>Two</li></ul>"),
            QStringLiteral("First second\n\nOne\n\nTwo")},
        // A "<" that does not open a tag stays text.
        {QStringLiteral("a < b"), QStringLiteral("a < b")},
        {QStringLiteral("1<2"), QStringLiteral("1<2")},
        {QStringLiteral("x <y z"), QStringLiteral("x <y z")},
        {QStringLiteral("end<"), QStringLiteral("end<")},
        // Comments and declarations end at their first ">".
        {QStringLiteral("<!DOCTYPE html><!-- note -->a<?x?>b"), QStringLiteral("ab")},
        // References.
        {QStringLiteral("&amp; &lt; &#65;&#x41;&#X41;"), QStringLiteral("& < AAA")},
        {QStringLiteral("&AMP; &foo; &#xD800; &#x110000; &#; &#x;"),
            QStringLiteral("&AMP; &foo; &#xD800; &#x110000; &#; &#x;")},
        {QStringLiteral("&#4294967296; &#x1F600;"), QStringLiteral("&#4294967296; \U0001F600")},
        {QStringLiteral("&#+65; &#6 5;"), QStringLiteral("&#+65; &#6 5;")},
        {QStringLiteral("a&shy;b a&ensp;b a&nbsp;&nbsp;b"), QStringLiteral("ab a b a b")},
        {QStringLiteral("&abcdefghijklm; &abcdefghijk;"), QStringLiteral("&abcdefghijklm; &abcdefghijk;")},
        {QStringLiteral("&amp and then;"), QStringLiteral("&amp and then;")},
        // The longest reference has eleven characters between "&" and ";".
        {QStringLiteral("&#0000000065;|&#00000000065;"), QStringLiteral("A|&#00000000065;")},
        // A replacement is never read again.
        {QStringLiteral("&amp;lt;"), QStringLiteral("&lt;")},
        {QStringLiteral("&lt;b&gt;x&lt;/b&gt;"), QStringLiteral("<b>x</b>")},
        // White space.
        {QStringLiteral("  \n a \n "), QStringLiteral("a")},
        {QStringLiteral("a \t b"), QStringLiteral("a b")},
        {QStringLiteral("a \n\n\n b"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a\r\nb"), QStringLiteral("a\nb")},
        {QStringLiteral("a\rb"), QStringLiteral("a\nb")},
        {QStringLiteral("a\r\n\r\nb"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a\u2028b\u0085c"), QStringLiteral("a\nb\nc")},
        {QStringLiteral("a\u3000\u2003b"), QStringLiteral("a b")},
        // Block tags with attributes or a self-closing slash; inline tags add nothing.
        {QStringLiteral("a<BR/>b<p class=\"x\">c</P>d<a href=\"x\">e</a>"), QStringLiteral("a\nb\nc\nde")},
        // Characters are user-perceived: an "&" carrying a combining mark is not a reference, and a
        // "<" carrying one does not open a tag.
        {QStringLiteral("&\u0301amp;"), QStringLiteral("&\u0301amp;")},
        {QStringLiteral("<\u0301b>x"), QStringLiteral("<\u0301b>x")},
        {QStringLiteral("e\u0301&amp;"), QStringLiteral("e\u0301&")},
        // A tag name may start with any letter.
        {QStringLiteral("a<\u00E9tiquette>b"), QStringLiteral("ab")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(plainTextFromHTML(in), out) << show(in);
}

TEST(PlainTextFromHTML, KeepsNulFromNumericReference)
{
    // The reference becomes one NUL between the two letters, which makes three characters. The
    // size is asserted first because the next check indexes into the result.
    const QString result = plainTextFromHTML(u"a&#0;b");
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[1], QChar(0));
    // The length is given explicitly because a view made from the literal alone would end at the
    // NUL.
    EXPECT_EQ(plainTextFromHTML(QStringView(u"x\0y", 3)), QStringView(u"x\0y", 3).toString());
}

TEST(PlainTextFromHTML, ManyUnclosedTagsStayLinear)
{
    // Every "<" opens a would-be tag with no ">" after it; the search for ">" must not restart
    // from each of them.
    QString text;
    // Makes 400,000 characters. A search that ran to the end from each "<" would take about 40
    // billion steps; no time is measured, so such a change would show as a test that hardly
    // finishes.
    for (int i = 0; i < 200000; ++i)
        text += QStringLiteral("<a");
    // With no ">" anywhere, nothing is a tag and the text comes back unchanged.
    EXPECT_EQ(plainTextFromHTML(text), text);
}

// The function is given what stands between "<" and ">". A slash at either end, the letter case
// and anything after the name do not matter, but the name must match as a whole: "br/" and "BR"
// are block tags, "brx" is not. A lone slash or empty content names no tag.
TEST(IsHTMLBlockTag, NamesBlockTags)
{
    // clang-format off
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("br/"), true},  {QStringLiteral("BR"), true},       {QStringLiteral("/p"), true},
        {QStringLiteral("p class=\"lead\""), true}, {QStringLiteral("li"), true},
        {QStringLiteral("h6\tid=x"), true}, {QStringLiteral("article\n"), true}, {QStringLiteral("/blockquote"), true},
        {QStringLiteral("/span"), false}, {QStringLiteral("a href=\"x\""), false}, {QStringLiteral("td"), false},
        {QStringLiteral(""), false},     {QStringLiteral("/"), false},      {QStringLiteral("!-- br --"), false},
        {QStringLiteral("brx"), false},  {QStringLiteral("\u017Fection"), false}, // long s is not "s" in lower case
    };
    // clang-format on
    for (const auto &[content, block] : cases)
        EXPECT_EQ(isHTMLBlockTag(content), block) << show(content);
}

// The second member of a result is the position just after the ";". In "x&amp;y" the "&" is at 1
// and the ";" at 5, which gives 6. In the accented case the ";" is character 6, so the result is
// 7, where counting UTF-16 units would give 8.
TEST(DecodeHTMLEntity, ReportsReplacementAndNextPosition)
{
    EXPECT_EQ(decodeHTMLEntity(u"x&amp;y", 1), (DecodedEntity {QStringLiteral("&"), 6}));
    // Positions count characters: the accented letter before is one character of two units.
    EXPECT_EQ(decodeHTMLEntity(u"e\u0301&#x41;!", 1), (DecodedEntity {QStringLiteral("A"), 7}));
    // An empty replacement is still a decoded reference, unlike nullopt, which means that there is
    // none at this position.
    EXPECT_EQ(decodeHTMLEntity(u"&shy;", 0), (DecodedEntity {QString(), 5}));
    EXPECT_EQ(decodeHTMLEntity(u"&;", 0), std::nullopt);
    EXPECT_EQ(decodeHTMLEntity(u"x&amp;", 0), std::nullopt); // not at an "&"-led reference
    // Position 5 is the end of the text. It is accepted as an argument and gives no reference.
    EXPECT_EQ(decodeHTMLEntity(u"&amp;", 5), std::nullopt);
}

TEST(DecodeHTMLEntity, NamedReferencesFollowTheHTMLTable)
{
    // Each name with the code point the HTML named-reference table gives it; the six spacing and
    // invisible ones are replaced by a plain space or nothing.
    // clang-format off
    const std::pair<const char *, char32_t> names[] = {
        {"amp", 0x0026},     {"lt", 0x003C},      {"gt", 0x003E},     {"quot", 0x0022},   {"apos", 0x0027},
        {"nbsp", 0x00A0},    {"hellip", 0x2026},  {"mdash", 0x2014},  {"ndash", 0x2013},  {"minus", 0x2212},
        {"lsquo", 0x2018},   {"rsquo", 0x2019},   {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},
        {"bdquo", 0x201E},   {"laquo", 0x00AB},   {"raquo", 0x00BB},  {"lsaquo", 0x2039}, {"rsaquo", 0x203A},
        {"bull", 0x2022},    {"middot", 0x00B7},  {"dagger", 0x2020}, {"Dagger", 0x2021}, {"euro", 0x20AC},
        {"pound", 0x00A3},   {"yen", 0x00A5},     {"cent", 0x00A2},   {"curren", 0x00A4}, {"copy", 0x00A9},
        {"reg", 0x00AE},     {"trade", 0x2122},   {"sect", 0x00A7},   {"para", 0x00B6},   {"deg", 0x00B0},
        {"plusmn", 0x00B1},  {"times", 0x00D7},   {"divide", 0x00F7}, {"frac12", 0x00BD}, {"frac14", 0x00BC},
        {"frac34", 0x00BE},  {"sup1", 0x00B9},    {"sup2", 0x00B2},   {"sup3", 0x00B3},   {"micro", 0x00B5},
        {"permil", 0x2030},  {"prime", 0x2032},   {"Prime", 0x2033},  {"alpha", 0x03B1},  {"beta", 0x03B2},
        {"gamma", 0x03B3},   {"delta", 0x03B4},   {"epsilon", 0x03B5}, {"theta", 0x03B8}, {"lambda", 0x03BB},
        {"mu", 0x03BC},      {"pi", 0x03C0},      {"rho", 0x03C1},    {"sigma", 0x03C3},  {"tau", 0x03C4},
        {"phi", 0x03C6},     {"omega", 0x03C9},   {"Delta", 0x0394},  {"Sigma", 0x03A3},  {"Omega", 0x03A9},
        {"infin", 0x221E},   {"ne", 0x2260},      {"le", 0x2264},     {"ge", 0x2265},     {"asymp", 0x2248},
        {"sum", 0x2211},     {"prod", 0x220F},    {"radic", 0x221A},  {"int", 0x222B},    {"part", 0x2202},
        {"larr", 0x2190},    {"uarr", 0x2191},    {"rarr", 0x2192},   {"darr", 0x2193},   {"harr", 0x2194},
        {"auml", 0x00E4},    {"ouml", 0x00F6},    {"uuml", 0x00FC},   {"Auml", 0x00C4},   {"Ouml", 0x00D6},
        {"Uuml", 0x00DC},    {"szlig", 0x00DF},   {"eacute", 0x00E9}, {"egrave", 0x00E8}, {"agrave", 0x00E0},
        {"ccedil", 0x00E7},  {"ntilde", 0x00F1},  {"aacute", 0x00E1}, {"iacute", 0x00ED}, {"oacute", 0x00F3},
        {"uacute", 0x00FA},
    };
    // clang-format on
    const std::pair<const char *, QString> replaced[] = {
        {"ensp", QStringLiteral(" ")},
        {"emsp", QStringLiteral(" ")},
        {"thinsp", QStringLiteral(" ")},
        {"shy", QString()},
        {"zwj", QString()},
        {"zwnj", QString()},
    };
    // 96 names and 6 replaced ones. The fixed sum makes a row lost from either table fail the
    // test, and it has to be changed when a row is added.
    EXPECT_EQ(std::size(names) + std::size(replaced), 102u);
    for (const auto &[name, scalar] : names) {
        const QString reference = QLatin1Char('&') + QLatin1String(name) + QLatin1Char(';');
        const std::optional<DecodedEntity> decoded = decodeHTMLEntity(reference, 0);
        ASSERT_TRUE(decoded) << name;
        // Comparing code points shows that the replacement is exactly one character and nothing
        // else. For nbsp that is still U+00A0; it becomes a plain space only when the white space
        // of the whole text is normalized.
        EXPECT_EQ(decoded->replacement.toUcs4(), QList<uint> {uint(scalar)}) << name;
        // The reference is plain ASCII, so its size in units equals its number of characters.
        EXPECT_EQ(decoded->next, reference.size()) << name;
        // Names match with their letter case only.
        const QString upper = QLatin1Char('&') + QString::fromLatin1(name).toUpper() + QLatin1Char(';');
        // A name in capitals must not decode, so "&AMP;" gives nothing although "&amp;" gives "&".
        // The five spellings left out belong to names that the table holds in two forms, such as
        // delta and Delta.
        if (upper != reference && upper != QStringLiteral("&DELTA;") && upper != QStringLiteral("&SIGMA;")
            && upper != QStringLiteral("&OMEGA;") && upper != QStringLiteral("&PRIME;")
            && upper != QStringLiteral("&DAGGER;")) {
            EXPECT_EQ(decodeHTMLEntity(upper, 0), std::nullopt) << name;
        }
    }
    for (const auto &[name, replacement] : replaced) {
        const QString reference = QLatin1Char('&') + QLatin1String(name) + QLatin1Char(';');
        const std::optional<DecodedEntity> decoded = decodeHTMLEntity(reference, 0);
        // Needed for shy, zwj and zwnj: their replacement is empty, so only the presence of a
        // result tells them from an unknown name.
        ASSERT_TRUE(decoded) << name;
        EXPECT_EQ(decoded->replacement, replacement) << name;
    }
}

// A run of white space is judged by the line breaks in it: none gives one space, one gives one
// break, two or more give two. So "a \n b" loses the spaces around its break, and four breaks
// become two. A no-break space counts as white space, and runs at either end disappear.
TEST(NormalizeHTMLWhitespace, CollapsesRunsAndTrims)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral(" \t\n"), QString()},
        {QStringLiteral("\n\na"), QStringLiteral("a")},
        {QStringLiteral("a \u00A0b"), QStringLiteral("a b")},
        {QStringLiteral("a \n b"), QStringLiteral("a\nb")},
        {QStringLiteral("a\n \nb\n\n"), QStringLiteral("a\n\nb")},
        {QStringLiteral("a\n\n\n\nb"), QStringLiteral("a\n\nb")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(normalizeHTMLWhitespace(in), out) << show(in);
}
