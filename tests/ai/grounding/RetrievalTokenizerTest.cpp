/*
 * Feeds short strings to the retriever's tokenizer and stemmer and compares the exact tokens, then
 * indexes about a million characters to check that the index counts the same tokens. Text is cut
 * into lower-case words wherever a character that belongs to no word stands, stop words are
 * dropped, and longer ASCII words lose one suffix. Scripts such as Han, Hangul syllables and
 * full-width Katakana are cut into overlapping pairs instead. The expected lists pin the order of
 * these steps, so changing one step can alter rows that seem to test another.
 */
#include "ai/grounding/LocalRetriever.h"

#include <gtest/gtest.h>

#include <string>

using namespace ai::grounding;

namespace {

// Converts by length, without needing a terminator. A character beyond U+FFFF, such as the cat
// emoji, becomes two UTF-16 units in the result.
QString tokenizerText(std::u32string_view text)
{
    return QString::fromUcs4(text.data(), qsizetype(text.size()));
}

QStringList tokenizerList(std::initializer_list<std::u32string_view> tokens)
{
    QStringList list;
    for (std::u32string_view token : tokens)
        list.append(tokenizerText(token));
    return list;
}

} // namespace

// Stop words are matched before stemming: "Andes" passes as a word and is then cut to "and", which
// stays, although "and" itself is dropped. The same filter explains why "it’s" leaves only "s" and
// "a+b=c" only "b" and "c".
TEST(RetrievalTokenizerTest, SplitsLowerCasesDropsStopWordsAndStems)
{
    // A run of ideographs gives its first character alone and then each neighbouring pair, so four
    // characters make 1 + 3 = 4 tokens. A space or a letter ends the run, and the next ideograph
    // starts a new one with a single character again.
    const struct
    {
        const char *name;
        std::u32string_view text;
        QStringList tokens;
    } cases[] = {
        {"empty", U"", {}},
        {"only punctuation", U" ,.;!? \n\t-- ", {}},
        {"stop words in any case", U"THE Of aND is I You wHAT", {}},
        {"question with stop words", U"What is recursion?", tokenizerList({U"recursion"})},
        {"es before s, four letters unstemmed", U"Why do trees grow?", tokenizerList({U"tre", U"grow"})},
        {"stop word only as a whole word", U"theory Andes ithe", tokenizerList({U"theory", U"and", U"ithe"})},
        {"apostrophe separates", U"Don't", tokenizerList({U"don", U"t"})},
        {"typographic apostrophe separates", U"it\u2019s", tokenizerList({U"s"})},
        {"backslash and underscore join", U"x_1 and \\frac{a}", tokenizerList({U"x_1", U"\\frac"})},
        {"hyphen separates", U"e-mail", tokenizerList({U"e", U"mail"})},
        {"digits are word characters", U"Version 2.5 of v10", tokenizerList({U"version", U"2", U"5", U"v10"})},
        {"numbers of other scripts", U"\u0663\u0664 3\u00BD x\u00B2",
            tokenizerList({U"\u0663\u0664", U"3\u00BD", U"x\u00B2"})},
        {"alphabetic symbols join words", U"\u24B6b", tokenizerList({U"\u24D0b"})},
        {"symbols and emoji separate", U"a+b=c cat\U0001F408dog", tokenizerList({U"b", U"c", U"cat", U"dog"})},
        {"line ends separate", U"alpha\r\nbeta\u2028gamma", tokenizerList({U"alpha", U"beta", U"gamma"})},
        {"accented words are not stemmed", U"Caf\u00E9s R\u00E9sum\u00E9s",
            tokenizerList({U"caf\u00E9s", U"r\u00E9sum\u00E9s"})},
        {"combining accents stay in the word", U"Cafe\u0301s ni\u0303nos",
            tokenizerList({U"cafe\u0301s", U"ni\u0303nos"})},
        {"sharp s is kept", U"STRA\u00DFE \u1E9E", tokenizerList({U"stra\u00DFe", U"\u00DF"})},
        {"dotted capital I keeps its dot", U"\u0130STANBUL \u0130", tokenizerList({U"i\u0307stanbul", U"i\u0307"})},
        {"Greek final sigma is mapped without context", U"\u039F\u0394\u039F\u03A3",
            tokenizerList({U"\u03BF\u03B4\u03BF\u03C3"})},
        {"Kelvin sign lower-cases to ASCII, then stems", U"\u212Aelvins", tokenizerList({U"kelvin"})},
        {"Cyrillic word", U"\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440",
            tokenizerList({U"\u043F\u0440\u0438\u0432\u0435\u0442", U"\u043C\u0438\u0440"})},
        {"prefix mark takes the digit into its cluster", U"x \u06001", tokenizerList({U"x"})},
        {"Hangul jamo are a word", U"\u1100\u1161\u11A8!", tokenizerList({U"\u1100\u1161\u11A8"})},
        {"four ideographs", U"\u673A\u5668\u5B66\u4E60",
            tokenizerList({U"\u673A", U"\u673A\u5668", U"\u5668\u5B66", U"\u5B66\u4E60"})},
        {"letters then ideographs", U"AI\u5B66\u4E60", tokenizerList({U"ai", U"\u5B66", U"\u5B66\u4E60"})},
        {"stop word then ideograph", U"the\u5B66", tokenizerList({U"\u5B66"})},
        {"lone ideograph", U"\u5B66", tokenizerList({U"\u5B66"})},
        {"space breaks the chain", U"\u5B66 \u4E60", tokenizerList({U"\u5B66", U"\u4E60"})},
        {"ideographic space breaks the chain", U"\u5B66\u3000\u4E60", tokenizerList({U"\u5B66", U"\u4E60"})},
        {"letter breaks the chain", U"\u5B66x\u4E60", tokenizerList({U"\u5B66", U"x", U"\u4E60"})},
        {"Hangul syllables", U"\uD55C\uAD6D\uC5B4", tokenizerList({U"\uD55C", U"\uD55C\uAD6D", U"\uAD6D\uC5B4"})},
        {"Katakana", U"\u30AB\u30BF", tokenizerList({U"\u30AB", U"\u30AB\u30BF"})},
        {"half-width Katakana is a word", U"\uFF76\uFF80", tokenizerList({U"\uFF76\uFF80"})},
        {"extension B ideographs", U"\U00020000\U00020001", tokenizerList({U"\U00020000", U"\U00020000\U00020001"})},
        {"ideograph with a mark is one character", U"\u5B66\u0301\u4E60",
            tokenizerList({U"\u5B66\u0301", U"\u5B66\u0301\u4E60"})},
        {"flag and joined emoji separate", U"go\U0001F1EB\U0001F1F7up \U0001F469\u200D\U0001F4BBend",
            tokenizerList({U"go", U"up", U"end"})},
        {"private use and replacement characters separate", U"ab\uE000cd \uFFFDef",
            tokenizerList({U"ab", U"cd", U"ef"})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalRetriever::tokenize(tokenizerText(c.text)), c.tokens) << c.name;
}

// The halves are added as single QChar values because a string literal can't hold a lone
// surrogate. Neither has a partner beside it, so each acts as a separator, and the one at the end
// adds no empty token.
TEST(RetrievalTokenizerTest, LoneSurrogatesSeparateWords)
{
    const QString text = QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("cd") + QChar(0xDC00);
    EXPECT_EQ(LocalRetriever::tokenize(text), QStringList({QStringLiteral("ab"), QStringLiteral("cd")}));
}

// One suffix at most is removed: "sings" becomes "sing" and stops there. "es" goes before "s", so
// "cases" gives "cas" and not "case". "thing" stays because "ing" would leave two letters, and
// "news" stays although "s" would leave three, since four letters are too short to stem. A word
// with any non-ASCII letter is returned as it is.
TEST(RetrievalTokenizerTest, StemsLongAsciiWordsByTheFirstSuffixThatLeavesThree)
{
    const struct
    {
        const char16_t *word;
        const char16_t *stem;
    } cases[] = {
        {u"running", u"runn"},
        {u"focused", u"focus"},
        {u"classes", u"class"},
        {u"cases", u"cas"},
        {u"things", u"thing"},
        {u"thing", u"thing"},
        {u"news", u"news"},
        {u"analyses", u"analys"},
        {u"boxing", u"box"},
        {u"ceded", u"ced"},
        {u"abing", u"abing"}, // "ing" would leave two; nothing else ends it
        {u"abies", u"abi"}, // "es" leaves three
        {u"sings", u"sing"},
        {u"bless", u"bles"},
        {u"", u""},
        {u"na\u00EFves", u"na\u00EFves"},
        {u"r\u00E9sum\u00E9s", u"r\u00E9sum\u00E9s"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalRetriever::stem(QString::fromUtf16(c.word)), QString::fromUtf16(c.stem))
            << QString::fromUtf16(c.word).toStdString();
}

TEST(RetrievalTokenizerTest, AMegabyteOfMixedTextIndexesToTheEnd)
{
    // Mixed scripts, decomposed accents and joined emoji take the grapheme paths of every kind.
    const QString piece = tokenizerText(U"Recursion e\u0301te\u0301 \u5B66\u4E60 \U0001F469\u200D\U0001F4BB x_1, ");
    QString text = QStringLiteral("Title\n");
    qsizetype pieces = 0;
    // Whole pieces are added until the length reaches a million UTF-16 units, so the last one is
    // never cut and the piece count can give exact totals below.
    for (; text.size() < 1'000'000; ++pieces)
        text += piece;
    PageExtract extract;
    extract.pageIndex = 1;
    extract.text = text;
    LocalRetriever retriever;
    retriever.init({extract});
    // Each piece gives five tokens: "recursion", the accented word, the first ideograph, the
    // ideograph pair and "x_1". The joined emoji gives none, and the 1 is the word "Title" at the
    // start.
    EXPECT_EQ(retriever.length(0), 1 + pieces * 5);
    EXPECT_EQ(retriever.termCount(0, u"x_1"), pieces);
    EXPECT_EQ(retriever.termCount(0, tokenizerText(U"e\u0301te\u0301")), pieces);
    // The word occurs once and adds one to the length above, yet its count is 2, so an occurrence
    // in this first line weighs more than one in the body.
    EXPECT_EQ(retriever.termCount(0, u"title"), 2);
    EXPECT_EQ(retriever.rank(QStringLiteral("recursion")).constFirst().page, 1);
}
