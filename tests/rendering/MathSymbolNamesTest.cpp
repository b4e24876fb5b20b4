// The code points of the vocabulary checked against ICU's Unicode character names: every command
// is listed with the name of the character it must print, and ICU turns the name into the code
// point. The letter styles are checked letter by letter against the names ICU gives.

#include "MathTestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

#include <unicode/uchar.h>

using namespace mathtest;

namespace {

// One row of the table below, which pairs a command with the Unicode name of the one character it
// must print. Spelling the expectation as a name rather than a code point keeps it readable and
// leaves the number to ICU, so a wrong digit cannot be copied into both the code and its test.
struct NamedSymbol
{
    // The key handed to symbol(), written without its leading backslash. An argument belongs to
    // the key, as in "mathbb{R}". Different commands may share a character: "le" and "leq" both
    // name LESS-THAN OR EQUAL TO.
    const char *command;
    // Must be Unicode's exact spelling, since ICU looks up the full name. That is why the table
    // says LAMDA: a row with LAMBDA would find no character and stop the test.
    const char *unicodeName;
};

// clang-format off
const NamedSymbol kNamedSymbols[] = {
    {"alpha", "GREEK SMALL LETTER ALPHA"}, {"beta", "GREEK SMALL LETTER BETA"}, {"gamma", "GREEK SMALL LETTER GAMMA"},
    {"delta", "GREEK SMALL LETTER DELTA"}, {"epsilon", "GREEK SMALL LETTER EPSILON"}, {"zeta", "GREEK SMALL LETTER ZETA"},
    {"eta", "GREEK SMALL LETTER ETA"}, {"theta", "GREEK SMALL LETTER THETA"}, {"iota", "GREEK SMALL LETTER IOTA"},
    {"kappa", "GREEK SMALL LETTER KAPPA"}, {"lambda", "GREEK SMALL LETTER LAMDA"}, {"mu", "GREEK SMALL LETTER MU"},
    {"nu", "GREEK SMALL LETTER NU"}, {"xi", "GREEK SMALL LETTER XI"}, {"pi", "GREEK SMALL LETTER PI"},
    {"rho", "GREEK SMALL LETTER RHO"}, {"sigma", "GREEK SMALL LETTER SIGMA"}, {"tau", "GREEK SMALL LETTER TAU"},
    {"upsilon", "GREEK SMALL LETTER UPSILON"}, {"phi", "GREEK SMALL LETTER PHI"}, {"chi", "GREEK SMALL LETTER CHI"},
    {"psi", "GREEK SMALL LETTER PSI"}, {"omega", "GREEK SMALL LETTER OMEGA"},
    {"varepsilon", "GREEK SMALL LETTER EPSILON"}, {"varphi", "GREEK SMALL LETTER PHI"},
    {"vartheta", "GREEK THETA SYMBOL"}, {"varrho", "GREEK RHO SYMBOL"}, {"varsigma", "GREEK SMALL LETTER FINAL SIGMA"},
    {"varpi", "GREEK PI SYMBOL"}, {"varkappa", "GREEK KAPPA SYMBOL"}, {"digamma", "GREEK SMALL LETTER DIGAMMA"},
    {"Gamma", "GREEK CAPITAL LETTER GAMMA"}, {"Delta", "GREEK CAPITAL LETTER DELTA"}, {"Theta", "GREEK CAPITAL LETTER THETA"},
    {"Lambda", "GREEK CAPITAL LETTER LAMDA"}, {"Xi", "GREEK CAPITAL LETTER XI"}, {"Pi", "GREEK CAPITAL LETTER PI"},
    {"Sigma", "GREEK CAPITAL LETTER SIGMA"}, {"Phi", "GREEK CAPITAL LETTER PHI"}, {"Psi", "GREEK CAPITAL LETTER PSI"},
    {"Omega", "GREEK CAPITAL LETTER OMEGA"}, {"Upsilon", "GREEK CAPITAL LETTER UPSILON"},
    {"ell", "SCRIPT SMALL L"}, {"hbar", "PLANCK CONSTANT OVER TWO PI"}, {"aleph", "ALEF SYMBOL"},
    {"Re", "BLACK-LETTER CAPITAL R"}, {"Im", "BLACK-LETTER CAPITAL I"}, {"wp", "SCRIPT CAPITAL P"},
    {"imath", "LATIN SMALL LETTER DOTLESS I"}, {"jmath", "LATIN SMALL LETTER DOTLESS J"},
    {"leq", "LESS-THAN OR EQUAL TO"}, {"le", "LESS-THAN OR EQUAL TO"}, {"geq", "GREATER-THAN OR EQUAL TO"},
    {"ge", "GREATER-THAN OR EQUAL TO"}, {"neq", "NOT EQUAL TO"}, {"ne", "NOT EQUAL TO"},
    {"leqslant", "LESS-THAN OR SLANTED EQUAL TO"}, {"geqslant", "GREATER-THAN OR SLANTED EQUAL TO"},
    {"lesssim", "LESS-THAN OR EQUIVALENT TO"}, {"gtrsim", "GREATER-THAN OR EQUIVALENT TO"},
    {"approx", "ALMOST EQUAL TO"}, {"equiv", "IDENTICAL TO"}, {"sim", "TILDE OPERATOR"},
    {"simeq", "ASYMPTOTICALLY EQUAL TO"}, {"cong", "APPROXIMATELY EQUAL TO"}, {"asymp", "EQUIVALENT TO"},
    {"propto", "PROPORTIONAL TO"}, {"ll", "MUCH LESS-THAN"}, {"gg", "MUCH GREATER-THAN"}, {"prec", "PRECEDES"},
    {"succ", "SUCCEEDS"}, {"preceq", "PRECEDES ABOVE SINGLE-LINE EQUALS SIGN"},
    {"succeq", "SUCCEEDS ABOVE SINGLE-LINE EQUALS SIGN"}, {"doteq", "APPROACHES THE LIMIT"},
    {"coloneqq", "COLON EQUALS"}, {"triangleq", "DELTA EQUAL TO"}, {"mid", "VERTICAL LINE"},
    {"nmid", "DOES NOT DIVIDE"}, {"parallel", "PARALLEL TO"}, {"perp", "UP TACK"}, {"models", "TRUE"},
    {"vdash", "RIGHT TACK"},
    {"times", "MULTIPLICATION SIGN"}, {"div", "DIVISION SIGN"}, {"pm", "PLUS-MINUS SIGN"}, {"mp", "MINUS-OR-PLUS SIGN"},
    {"cdot", "MIDDLE DOT"}, {"cdotp", "MIDDLE DOT"}, {"ast", "ASTERISK OPERATOR"}, {"star", "STAR OPERATOR"},
    {"circ", "RING OPERATOR"}, {"bullet", "BULLET"}, {"otimes", "CIRCLED TIMES"}, {"oplus", "CIRCLED PLUS"},
    {"odot", "CIRCLED DOT OPERATOR"}, {"setminus", "SET MINUS"}, {"wedge", "LOGICAL AND"}, {"land", "LOGICAL AND"},
    {"vee", "LOGICAL OR"}, {"lor", "LOGICAL OR"},
    {"cdots", "MIDLINE HORIZONTAL ELLIPSIS"}, {"ldots", "HORIZONTAL ELLIPSIS"}, {"dots", "HORIZONTAL ELLIPSIS"},
    {"dotsc", "HORIZONTAL ELLIPSIS"}, {"dotsb", "MIDLINE HORIZONTAL ELLIPSIS"}, {"vdots", "VERTICAL ELLIPSIS"},
    {"ddots", "DOWN RIGHT DIAGONAL ELLIPSIS"},
    {"partial", "PARTIAL DIFFERENTIAL"}, {"nabla", "NABLA"}, {"infty", "INFINITY"}, {"prime", "PRIME"},
    {"neg", "NOT SIGN"}, {"lnot", "NOT SIGN"}, {"top", "DOWN TACK"}, {"intercal", "DOWN TACK"}, {"bot", "UP TACK"},
    {"angle", "ANGLE"}, {"triangle", "WHITE UP-POINTING TRIANGLE"}, {"degree", "DEGREE SIGN"}, {"surd", "SQUARE ROOT"},
    {"backslash", "SET MINUS"}, {"colon", "COLON"},
    {"langle", "MATHEMATICAL LEFT ANGLE BRACKET"}, {"rangle", "MATHEMATICAL RIGHT ANGLE BRACKET"},
    {"lvert", "VERTICAL LINE"}, {"rvert", "VERTICAL LINE"}, {"vert", "VERTICAL LINE"},
    {"lVert", "DOUBLE VERTICAL LINE"}, {"rVert", "DOUBLE VERTICAL LINE"}, {"Vert", "DOUBLE VERTICAL LINE"},
    {"lfloor", "LEFT FLOOR"}, {"rfloor", "RIGHT FLOOR"}, {"lceil", "LEFT CEILING"}, {"rceil", "RIGHT CEILING"},
    {"lbrace", "LEFT CURLY BRACKET"}, {"rbrace", "RIGHT CURLY BRACKET"}, {"lbrack", "LEFT SQUARE BRACKET"},
    {"rbrack", "RIGHT SQUARE BRACKET"},
    {"sum", "N-ARY SUMMATION"}, {"prod", "N-ARY PRODUCT"}, {"coprod", "N-ARY COPRODUCT"}, {"int", "INTEGRAL"},
    {"iint", "DOUBLE INTEGRAL"}, {"iiint", "TRIPLE INTEGRAL"}, {"oint", "CONTOUR INTEGRAL"},
    {"bigcup", "N-ARY UNION"}, {"bigcap", "N-ARY INTERSECTION"}, {"bigoplus", "N-ARY CIRCLED PLUS OPERATOR"},
    {"bigotimes", "N-ARY CIRCLED TIMES OPERATOR"}, {"bigvee", "N-ARY LOGICAL OR"}, {"bigwedge", "N-ARY LOGICAL AND"},
    {"in", "ELEMENT OF"}, {"notin", "NOT AN ELEMENT OF"}, {"ni", "CONTAINS AS MEMBER"}, {"subset", "SUBSET OF"},
    {"subseteq", "SUBSET OF OR EQUAL TO"}, {"supset", "SUPERSET OF"}, {"supseteq", "SUPERSET OF OR EQUAL TO"},
    {"subsetneq", "SUBSET OF WITH NOT EQUAL TO"}, {"cup", "UNION"}, {"cap", "INTERSECTION"},
    {"emptyset", "EMPTY SET"}, {"varnothing", "EMPTY SET"}, {"forall", "FOR ALL"}, {"exists", "THERE EXISTS"},
    {"nexists", "THERE DOES NOT EXIST"},
    {"mathbb{R}", "DOUBLE-STRUCK CAPITAL R"}, {"mathbb{N}", "DOUBLE-STRUCK CAPITAL N"},
    {"mathbb{Z}", "DOUBLE-STRUCK CAPITAL Z"}, {"mathbb{E}", "MATHEMATICAL DOUBLE-STRUCK CAPITAL E"},
    {"to", "RIGHTWARDS ARROW"}, {"rightarrow", "RIGHTWARDS ARROW"}, {"leftarrow", "LEFTWARDS ARROW"},
    {"gets", "LEFTWARDS ARROW"}, {"Rightarrow", "RIGHTWARDS DOUBLE ARROW"}, {"Leftarrow", "LEFTWARDS DOUBLE ARROW"},
    {"leftrightarrow", "LEFT RIGHT ARROW"}, {"Leftrightarrow", "LEFT RIGHT DOUBLE ARROW"},
    {"longrightarrow", "LONG RIGHTWARDS ARROW"}, {"longleftarrow", "LONG LEFTWARDS ARROW"},
    {"Longrightarrow", "LONG RIGHTWARDS DOUBLE ARROW"}, {"Longleftarrow", "LONG LEFTWARDS DOUBLE ARROW"},
    {"longleftrightarrow", "LONG LEFT RIGHT ARROW"}, {"Longleftrightarrow", "LONG LEFT RIGHT DOUBLE ARROW"},
    {"implies", "LONG RIGHTWARDS DOUBLE ARROW"}, {"impliedby", "LONG LEFTWARDS DOUBLE ARROW"},
    {"iff", "LONG LEFT RIGHT DOUBLE ARROW"}, {"mapsto", "RIGHTWARDS ARROW FROM BAR"},
    {"longmapsto", "LONG RIGHTWARDS ARROW FROM BAR"}, {"uparrow", "UPWARDS ARROW"}, {"downarrow", "DOWNWARDS ARROW"},
    {"updownarrow", "UP DOWN ARROW"}, {"Uparrow", "UPWARDS DOUBLE ARROW"}, {"Downarrow", "DOWNWARDS DOUBLE ARROW"},
    {"nearrow", "NORTH EAST ARROW"}, {"searrow", "SOUTH EAST ARROW"},
    {"rightleftharpoons", "RIGHTWARDS HARPOON OVER LEFTWARDS HARPOON"}, {"hookrightarrow", "RIGHTWARDS ARROW WITH HOOK"},
    {"xrightarrow", "LONG RIGHTWARDS ARROW"},
};
// clang-format on

char32_t fromName(const char *name)
{
    // ICU functions do nothing when the status passed in already holds a failure, so it has to
    // start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    const UChar32 code = u_charFromName(U_UNICODE_CHAR_NAME, name, &status);
    // Zero stands for "no such name". It cannot be mistaken for a result, because U+0000 is a
    // control character without a Unicode name to look up.
    return U_SUCCESS(status) ? char32_t(code) : 0;
}

// The reverse of fromName(). A failed lookup gives an empty string, which equals none of the names
// the tests expect, so callers need no separate error check.
QString nameOf(char32_t code)
{
    // Unicode names are plain ASCII and fit in this buffer with room to spare. A name too long for
    // it would make ICU report an overflow, which counts as a failure and returns the empty
    // string.
    char buffer[128] = {};
    UErrorCode status = U_ZERO_ERROR;
    u_charName(UChar32(code), U_UNICODE_CHAR_NAME, buffer, sizeof buffer, &status);
    return U_SUCCESS(status) ? QString::fromLatin1(buffer) : QString();
}

// Goes from name to code point and compares that with what the command prints. The ASSERT lines
// leave the test at the first row that cannot be looked up, while a wrong character is only
// recorded, so one run reports every mismatch up to that point.
TEST(MathSymbolNames, EverySymbolPrintsTheNamedCharacter)
{
    int checked = 0;
    for (const NamedSymbol &entry : kNamedSymbols) {
        const char32_t expected = fromName(entry.unicodeName);
        // Tells a misspelt name in the table apart from a wrong symbol; without it the comparison
        // below would blame the command.
        ASSERT_NE(expected, 0u) << entry.unicodeName;
        const std::optional<QString> value = symbol(QString::fromLatin1(entry.command));
        ASSERT_TRUE(value.has_value()) << entry.command;
        // Compares whole code points, not QChars, and demands exactly one. "mathbb{E}" prints
        // U+1D53C, which takes two UTF-16 units in a QString but is a single entry in toUcs4().
        EXPECT_EQ(value->toUcs4(), QList<uint> {uint(expected)}) << entry.command << " should be " << entry.unicodeName;
        ++checked;
    }
    // Pins the size of the table, so a row dropped by accident is noticed. Change the number
    // together with the rows.
    EXPECT_EQ(checked, 199);
    // Checked apart from the table because it prints two code points, U+03B2 and then U+0302. The
    // order matters: a combining mark attaches to the character before it.
    EXPECT_EQ(symbol(QStringLiteral("hatbeta"))->toUcs4(),
        (QList<uint> {uint(fromName("GREEK SMALL LETTER BETA")), uint(fromName("COMBINING CIRCUMFLEX ACCENT"))}));
}

TEST(MathSymbolNames, TheMapHasItsTwoHundredFortyEntriesAndTheWords)
{
    EXPECT_EQ(symbolList().size(), 240);
    // The list size counts rows and the set counts distinct names. Only when both are 240 is it
    // certain that no name is listed twice.
    QSet<QString> names;
    for (const auto &[name, value] : symbolList())
        names.insert(name);
    EXPECT_EQ(names.size(), 240);
    // Commands that print words have no character name to look up, so their text is compared
    // directly. An empty optional equals no string, so a missing command fails here as well.
    EXPECT_EQ(symbol(QStringLiteral("limsup")), QStringLiteral("lim sup"));
    EXPECT_EQ(symbol(QStringLiteral("argmax")), QStringLiteral("arg max"));
    EXPECT_EQ(symbol(QStringLiteral("cov")), QStringLiteral("Cov"));
    EXPECT_EQ(symbol(QStringLiteral("plim")), QStringLiteral("plim"));
    // The classes are keys of the map, disjoint but for the big operators among the limit operators.
    int relations = 0;
    // The counts run over the names in the map, so a name that some class accepts but the map
    // lacks is not counted.
    int binaries = 0;
    int limits = 0;
    int bigs = 0;
    for (const auto &[name, value] : symbolList()) {
        relations += isRelation(name);
        binaries += isBinaryOperator(name);
        limits += isLimitOperator(name);
        bigs += isBigOperator(name);
        // The big operators are left out of this sum because each of them must also be a limit
        // operator, which would give 2 for every one. That overlap is checked on its own just
        // below.
        EXPECT_LE(int(isRelation(name)) + int(isBinaryOperator(name)) + int(isLimitOperator(name)), 1)
            << qPrintable(name);
        if (isBigOperator(name)) {
            EXPECT_TRUE(isLimitOperator(name));
        }
    }
    // As the first three classes do not overlap, they cover 64 + 19 + 20 = 103 names, and the
    // other 137 of the 240 belong to none of them. Adding a symbol to a class means raising its
    // count here.
    EXPECT_EQ(relations, 64);
    EXPECT_EQ(binaries, 19);
    EXPECT_EQ(limits, 20);
    EXPECT_EQ(bigs, 9);
    // The totals cannot show which names make them up, so two near misses are pinned by name:
    // "cdotp" prints the same middle dot as "cdot", and "updownarrow" is an arrow, yet neither is
    // in the class asked about.
    EXPECT_FALSE(isBinaryOperator(QStringLiteral("cdotp")));
    EXPECT_FALSE(isRelation(QStringLiteral("updownarrow")));
}

// Accents come from accent() instead of symbol() and yield only the mark, without a base
// character.
TEST(MathSymbolNames, AccentsAreTheNamedCombiningMarks)
{
    // The wide forms expect the same mark as the narrow ones: "widehat" and "hat" both give
    // U+0302.
    const QList<QPair<const char *, const char *>> accents = {{"hat", "COMBINING CIRCUMFLEX ACCENT"},
        {"widehat", "COMBINING CIRCUMFLEX ACCENT"}, {"bar", "COMBINING MACRON"}, {"tilde", "COMBINING TILDE"},
        {"widetilde", "COMBINING TILDE"}, {"dot", "COMBINING DOT ABOVE"}, {"ddot", "COMBINING DIAERESIS"},
        {"vec", "COMBINING RIGHT ARROW ABOVE"}, {"check", "COMBINING CARON"}, {"breve", "COMBINING BREVE"},
        {"acute", "COMBINING ACUTE ACCENT"}, {"grave", "COMBINING GRAVE ACCENT"}, {"mathring", "COMBINING RING ABOVE"}};
    for (const auto &[command, name] : accents) {
        // One QChar is enough here, since all of these marks lie in the Basic Multilingual Plane,
        // even the arrow at U+20D7.
        const std::optional<QChar> mark = accent(QString::fromLatin1(command));
        ASSERT_TRUE(mark.has_value()) << command;
        // A misspelt name would make fromName() return 0, which differs from any real mark, so the
        // row fails without a check of its own.
        EXPECT_EQ(char32_t(mark->unicode()), fromName(name)) << command;
    }
}

// Every letter of a style is the character ICU names after that style and letter: the
// mathematical alphabet's, or for its holes the letter-like symbol of the same style.
TEST(MathSymbolNames, LetterStylesFollowTheUnicodeNames)
{
    // Holds the words that ICU's names use for a style. Two are needed because the older
    // letter-like symbols may use another term: Fraktur holes are called BLACK-LETTER.
    struct Style
    {
        LetterStyle style;
        const char *word;
        const char *holeWord;
    };
    const Style styles[] = {{LetterStyle::DoubleStruck, "DOUBLE-STRUCK", "DOUBLE-STRUCK"},
        {LetterStyle::Script, "SCRIPT", "SCRIPT"}, {LetterStyle::Fraktur, "FRAKTUR", "BLACK-LETTER"}};
    for (const Style &style : styles) {
        for (char letter = 'A'; letter <= 'z'; ++letter) {
            // Six punctuation characters, from '[' to '`', sit between 'Z' and 'a' in ASCII.
            // Skipping them leaves the 52 letters.
            if (letter > 'Z' && letter < 'a')
                continue;
            const QString styled = styledLetters(QString(QLatin1Char(letter)), style.style);
            const QList<uint> codes = styled.toUcs4();
            // Guards the codes[0] access below and shows that a letter maps to one code point,
            // though it may fill two UTF-16 units.
            ASSERT_EQ(codes.size(), 1);
            const QString caseWord = letter <= 'Z' ? QStringLiteral("CAPITAL") : QStringLiteral("SMALL");
            // Unicode names write the letter in capitals for both cases and express the case as a
            // word, so 'b' becomes "SMALL B".
            const QString upper = QString(QLatin1Char(letter)).toUpper();
            // For a Fraktur 'C' this builds "MATHEMATICAL FRAKTUR CAPITAL C", a name no character
            // has. The second form, "BLACK-LETTER CAPITAL C", is U+212D and is the one that
            // matches.
            const QString alphabetName
                = QStringLiteral("MATHEMATICAL %1 %2 %3").arg(QLatin1String(style.word), caseWord, upper);
            const QString holeName = QStringLiteral("%1 %2 %3").arg(QLatin1String(style.holeWord), caseWord, upper);
            const QString actual = nameOf(codes[0]);
            // Either name passes, so the test does not decide between them where both characters
            // exist, as for the script small l at U+1D4C1 and U+2113.
            EXPECT_TRUE(actual == alphabetName || actual == holeName)
                << style.word << " " << letter << " gave " << qPrintable(actual);
        }
    }
    // Digits have double-struck forms too, outside the letter loop. value(0) yields 0 for an empty
    // list, so a missing result ends as a failed comparison instead of an out-of-range access.
    EXPECT_EQ(nameOf(styledLetters(QStringLiteral("1"), LetterStyle::DoubleStruck).toUcs4().value(0)),
        QStringLiteral("MATHEMATICAL DOUBLE-STRUCK DIGIT ONE"));
}

} // namespace
