// The typesetter's vocabulary: symbol names, their classes and spacing, accents, letter styles,
// modulo and negation.

#include "rendering/MathTypesetter.h"

#include <QHash>
#include <QSet>

namespace rendering::MathTypesetter {

namespace vocabularyDetail {

// One row of the symbol table. Names carry no leading backslash; symbolCommand adds it back only
// to show a name it doesn't know.
struct SymbolEntry
{
    const char *name;
    char32_t first;
    char32_t second; // a combining mark after the first code point, or 0
};

// Names whose value is a code point (or a letter with a combining mark), in the map's order.
constexpr SymbolEntry kSymbolEntries[] = {
    // Greek small letters
    {"alpha", 0x03B1, 0},
    {"beta", 0x03B2, 0},
    {"gamma", 0x03B3, 0},
    {"delta", 0x03B4, 0},
    {"epsilon", 0x03B5, 0},
    {"zeta", 0x03B6, 0},
    {"eta", 0x03B7, 0},
    {"theta", 0x03B8, 0},
    {"iota", 0x03B9, 0},
    {"kappa", 0x03BA, 0},
    {"lambda", 0x03BB, 0},
    {"mu", 0x03BC, 0},
    {"nu", 0x03BD, 0},
    {"xi", 0x03BE, 0},
    {"pi", 0x03C0, 0},
    {"rho", 0x03C1, 0},
    {"sigma", 0x03C3, 0},
    {"tau", 0x03C4, 0},
    {"upsilon", 0x03C5, 0},
    {"phi", 0x03C6, 0},
    {"chi", 0x03C7, 0},
    {"psi", 0x03C8, 0},
    {"omega", 0x03C9, 0},
    // Greek variants
    {"varepsilon", 0x03B5, 0},
    {"varphi", 0x03C6, 0},
    {"vartheta", 0x03D1, 0},
    {"varrho", 0x03F1, 0},
    {"varsigma", 0x03C2, 0},
    {"varpi", 0x03D6, 0},
    {"varkappa", 0x03F0, 0},
    {"digamma", 0x03DD, 0},
    // Greek capital letters
    {"Gamma", 0x0393, 0},
    {"Delta", 0x0394, 0},
    {"Theta", 0x0398, 0},
    {"Lambda", 0x039B, 0},
    {"Xi", 0x039E, 0},
    {"Pi", 0x03A0, 0},
    {"Sigma", 0x03A3, 0},
    {"Phi", 0x03A6, 0},
    {"Psi", 0x03A8, 0},
    {"Omega", 0x03A9, 0},
    {"Upsilon", 0x03A5, 0},
    // Letter-like symbols
    {"ell", 0x2113, 0},
    {"hbar", 0x210F, 0},
    {"aleph", 0x2135, 0},
    {"Re", 0x211C, 0},
    {"Im", 0x2111, 0},
    {"wp", 0x2118, 0},
    {"imath", 0x0131, 0},
    {"jmath", 0x0237, 0},
    // Relations and comparisons
    {"leq", 0x2264, 0},
    {"le", 0x2264, 0},
    {"geq", 0x2265, 0},
    {"ge", 0x2265, 0},
    {"neq", 0x2260, 0},
    {"ne", 0x2260, 0},
    {"leqslant", 0x2A7D, 0},
    {"geqslant", 0x2A7E, 0},
    {"lesssim", 0x2272, 0},
    {"gtrsim", 0x2273, 0},
    {"approx", 0x2248, 0},
    {"equiv", 0x2261, 0},
    {"sim", 0x223C, 0},
    {"simeq", 0x2243, 0},
    {"cong", 0x2245, 0},
    {"asymp", 0x224D, 0},
    {"propto", 0x221D, 0},
    {"ll", 0x226A, 0},
    {"gg", 0x226B, 0},
    {"prec", 0x227A, 0},
    {"succ", 0x227B, 0},
    {"preceq", 0x2AAF, 0},
    {"succeq", 0x2AB0, 0},
    {"doteq", 0x2250, 0},
    {"coloneqq", 0x2254, 0},
    {"triangleq", 0x225C, 0},
    {"mid", 0x007C, 0},
    {"nmid", 0x2224, 0},
    {"parallel", 0x2225, 0},
    {"perp", 0x22A5, 0},
    {"models", 0x22A8, 0},
    {"vdash", 0x22A2, 0},
    // Operators
    {"times", 0x00D7, 0},
    {"div", 0x00F7, 0},
    {"pm", 0x00B1, 0},
    {"mp", 0x2213, 0},
    {"cdot", 0x00B7, 0},
    {"cdotp", 0x00B7, 0},
    {"ast", 0x2217, 0},
    {"star", 0x22C6, 0},
    {"circ", 0x2218, 0},
    {"bullet", 0x2022, 0},
    {"otimes", 0x2297, 0},
    {"oplus", 0x2295, 0},
    {"odot", 0x2299, 0},
    {"setminus", 0x2216, 0},
    {"wedge", 0x2227, 0},
    {"land", 0x2227, 0},
    {"vee", 0x2228, 0},
    {"lor", 0x2228, 0},
    // Dots
    {"cdots", 0x22EF, 0},
    {"ldots", 0x2026, 0},
    {"dots", 0x2026, 0},
    {"dotsc", 0x2026, 0},
    {"dotsb", 0x22EF, 0},
    {"vdots", 0x22EE, 0},
    {"ddots", 0x22F1, 0},
    // Other symbols
    {"partial", 0x2202, 0},
    {"nabla", 0x2207, 0},
    {"infty", 0x221E, 0},
    {"prime", 0x2032, 0},
    {"neg", 0x00AC, 0},
    {"lnot", 0x00AC, 0},
    {"top", 0x22A4, 0},
    {"intercal", 0x22A4, 0},
    {"bot", 0x22A5, 0},
    {"angle", 0x2220, 0},
    {"triangle", 0x25B3, 0},
    {"degree", 0x00B0, 0},
    {"surd", 0x221A, 0},
    {"backslash", 0x2216, 0},
    {"colon", 0x003A, 0},
    // Delimiters
    {"langle", 0x27E8, 0},
    {"rangle", 0x27E9, 0},
    {"lvert", 0x007C, 0},
    {"rvert", 0x007C, 0},
    {"vert", 0x007C, 0},
    {"lVert", 0x2016, 0},
    {"rVert", 0x2016, 0},
    {"Vert", 0x2016, 0},
    {"lfloor", 0x230A, 0},
    {"rfloor", 0x230B, 0},
    {"lceil", 0x2308, 0},
    {"rceil", 0x2309, 0},
    {"lbrace", 0x007B, 0},
    {"rbrace", 0x007D, 0},
    {"lbrack", 0x005B, 0},
    {"rbrack", 0x005D, 0},
    // Big operators and integrals
    {"sum", 0x2211, 0},
    {"prod", 0x220F, 0},
    {"coprod", 0x2210, 0},
    {"int", 0x222B, 0},
    {"iint", 0x222C, 0},
    {"iiint", 0x222D, 0},
    {"oint", 0x222E, 0},
    {"bigcup", 0x22C3, 0},
    {"bigcap", 0x22C2, 0},
    {"bigoplus", 0x2A01, 0},
    {"bigotimes", 0x2A02, 0},
    {"bigvee", 0x22C1, 0},
    {"bigwedge", 0x22C0, 0},
    // Sets and logic
    {"in", 0x2208, 0},
    {"notin", 0x2209, 0},
    {"ni", 0x220B, 0},
    {"subset", 0x2282, 0},
    {"subseteq", 0x2286, 0},
    {"supset", 0x2283, 0},
    {"supseteq", 0x2287, 0},
    {"subsetneq", 0x228A, 0},
    {"cup", 0x222A, 0},
    {"cap", 0x2229, 0},
    {"emptyset", 0x2205, 0},
    {"varnothing", 0x2205, 0},
    {"forall", 0x2200, 0},
    {"exists", 0x2203, 0},
    {"nexists", 0x2204, 0},
    // Double-struck keys (reached through \mathbb only)
    {"mathbb{R}", 0x211D, 0},
    {"mathbb{N}", 0x2115, 0},
    {"mathbb{Z}", 0x2124, 0},
    {"mathbb{E}", 0x1D53C, 0},
    // Arrows
    {"to", 0x2192, 0},
    {"rightarrow", 0x2192, 0},
    {"leftarrow", 0x2190, 0},
    {"gets", 0x2190, 0},
    {"Rightarrow", 0x21D2, 0},
    {"Leftarrow", 0x21D0, 0},
    {"leftrightarrow", 0x2194, 0},
    {"Leftrightarrow", 0x21D4, 0},
    {"longrightarrow", 0x27F6, 0},
    {"longleftarrow", 0x27F5, 0},
    {"Longrightarrow", 0x27F9, 0},
    {"Longleftarrow", 0x27F8, 0},
    {"longleftrightarrow", 0x27F7, 0},
    {"Longleftrightarrow", 0x27FA, 0},
    {"implies", 0x27F9, 0},
    {"impliedby", 0x27F8, 0},
    {"iff", 0x27FA, 0},
    {"mapsto", 0x21A6, 0},
    {"longmapsto", 0x27FC, 0},
    {"uparrow", 0x2191, 0},
    {"downarrow", 0x2193, 0},
    {"updownarrow", 0x2195, 0},
    {"Uparrow", 0x21D1, 0},
    {"Downarrow", 0x21D3, 0},
    {"nearrow", 0x2197, 0},
    {"searrow", 0x2198, 0},
    {"rightleftharpoons", 0x21CC, 0},
    {"hookrightarrow", 0x21AA, 0},
    {"xrightarrow", 0x27F6, 0},
    // hatbeta: beta with a combining circumflex (the words follow below)
    {"hatbeta", 0x03B2, 0x0302},
};

// Function names and other words, in the map's order; a null text prints the name itself.
struct WordEntry
{
    // The command name without its backslash, and also the printed text when the other field is
    // null.
    const char *name;
    const char *text;
};
// A text is given only where the print differs from the name, as "Var" for var or "lim sup" for
// limsup. hatbeta is the exception: its null text is not used, because buildSymbolList takes its
// value from the symbol table.
constexpr WordEntry kWordEntries[] = {{"log", nullptr}, {"ln", nullptr}, {"lg", nullptr}, {"exp", nullptr},
    {"sin", nullptr}, {"cos", nullptr}, {"tan", nullptr}, {"cot", nullptr}, {"sec", nullptr}, {"csc", nullptr},
    {"arcsin", nullptr}, {"arccos", nullptr}, {"arctan", nullptr}, {"sinh", nullptr}, {"cosh", nullptr},
    {"tanh", nullptr}, {"min", nullptr}, {"max", nullptr}, {"lim", nullptr}, {"limsup", "lim sup"},
    {"liminf", "lim inf"}, {"sup", nullptr}, {"inf", nullptr}, {"arg", nullptr}, {"argmin", "arg min"},
    {"argmax", "arg max"}, {"det", nullptr}, {"dim", nullptr}, {"ker", nullptr}, {"deg", nullptr}, {"gcd", nullptr},
    {"hom", nullptr}, {"Pr", nullptr}, {"var", "Var"}, {"cov", "Cov"}, {"hatbeta", nullptr}, {"tr", nullptr},
    {"rank", nullptr}, {"diag", nullptr}, {"sgn", nullptr}, {"plim", nullptr}};

// Joins one or two code points into a string. The result may hold more than one QChar even without
// a mark: 0x1D53C becomes a surrogate pair, so callers must not treat a symbol as a single QChar.
QString fromCodePoints(char32_t first, char32_t second)
{
    QString text = QString::fromUcs4(&first, 1);
    if (second != 0)
        text += QString::fromUcs4(&second, 1);
    return text;
}

// Lists every name with its printed value, symbols first and then words, each in table order. It
// is built once on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<QPair<QString, QString>> &buildSymbolList()
{
    static const QList<QPair<QString, QString>> list = [] {
        QList<QPair<QString, QString>> result;
        // Holds the one symbol whose place in the list is among the words. Its value comes from
        // the first table and its position from the second.
        QHash<QString, QString> hatbeta;
        for (const SymbolEntry &entry : kSymbolEntries) {
            const QString name = QString::fromLatin1(entry.name);
            // Appending it here as well would list the name twice, once at the end of the symbols
            // and once between cov and tr.
            if (name == QLatin1String("hatbeta"))
                hatbeta.insert(name, fromCodePoints(entry.first, entry.second));
            else
                result.append({name, fromCodePoints(entry.first, entry.second)});
        }
        for (const WordEntry &entry : kWordEntries) {
            const QString name = QString::fromLatin1(entry.name);
            // Must be tested before the null text, which would otherwise print the letters
            // "hatbeta" instead of the beta with its circumflex.
            if (hatbeta.contains(name))
                result.append({name, hatbeta.value(name)});
            else
                result.append({name, entry.text ? QString::fromUtf8(entry.text) : name});
        }
        return result;
    }();
    return list;
}

// The same pairs as buildSymbolList, keyed by name for lookup; the list is kept apart because a
// hash loses the order.
const QHash<QString, QString> &symbolMap()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> result;
        // If a name were ever listed twice, the later value would replace the earlier one here
        // while the list kept both, so names must stay unique across the two tables.
        for (const auto &[name, value] : buildSymbolList())
            result.insert(name, value);
        return result;
    }();
    return map;
}

// Builds a lookup set from plain literals. Names are read as Latin-1, byte by byte, so they should
// stay ASCII to match the keys of the symbol map.
QSet<QString> nameSet(std::initializer_list<const char *> names)
{
    QSet<QString> result;
    for (const char *name : names)
        result.insert(QString::fromLatin1(name));
    return result;
}

// Names that symbolCommand sets with a space on both sides. A name needs an entry in the symbol
// table too: the value is looked up first, and a name without one is shown as source before this
// set is asked.
const QSet<QString> &relationNames()
{
    static const QSet<QString> names = nameSet({"leq", "le", "geq", "ge", "neq", "ne", "approx", "equiv", "sim",
        "propto", "ll", "gg", "in", "notin", "subset", "subseteq", "to", "rightarrow", "leftarrow", "Rightarrow",
        "Leftarrow", "leftrightarrow", "Leftrightarrow", "leqslant", "geqslant", "lesssim", "gtrsim", "simeq", "cong",
        "asymp", "prec", "succ", "preceq", "succeq", "doteq", "coloneqq", "triangleq", "mid", "nmid", "parallel",
        "perp", "models", "vdash", "ni", "supset", "supseteq", "subsetneq", "gets", "longrightarrow", "longleftarrow",
        "Longrightarrow", "Longleftarrow", "longleftrightarrow", "Longleftrightarrow", "implies", "impliedby", "iff",
        "mapsto", "longmapsto", "uparrow", "downarrow", "rightleftharpoons", "hookrightarrow", "xrightarrow"});
    return names;
}

// Names that get thin spaces, but only after an operand. They are kept disjoint from the
// relations, which symbolCommand tests first and which would win.
const QSet<QString> &binaryNames()
{
    static const QSet<QString> names = nameSet({"times", "div", "pm", "mp", "cdot", "cup", "cap", "ast", "star", "circ",
        "bullet", "otimes", "oplus", "odot", "setminus", "wedge", "land", "vee", "lor"});
    return names;
}

// Names that symbolCommand hands to limitOperator instead of printing directly. The set mixes
// symbols such as sum with words such as lim and det. The integrals are absent, so they are set as
// ordinary symbols.
const QSet<QString> &limitNames()
{
    static const QSet<QString> names
        = nameSet({"sum", "prod", "coprod", "bigcup", "bigcap", "bigoplus", "bigotimes", "bigvee", "bigwedge", "lim",
            "limsup", "liminf", "max", "min", "sup", "inf", "argmax", "argmin", "det", "plim"});
    return names;
}

// The part of limitNames drawn with a symbol rather than a word. An operator added here must be
// added there as well, or symbolCommand will not pass it to limitOperator.
const QSet<QString> &bigNames()
{
    static const QSet<QString> names
        = nameSet({"sum", "prod", "coprod", "bigcup", "bigcap", "bigoplus", "bigotimes", "bigvee", "bigwedge"});
    return names;
}

// How one letter style maps plain letters to code points: two runs of 26 in alphabetical order,
// and the characters that don't follow them.
struct StyleAlphabet
{
    // Code points of the styled A and a; other letters are reached by their distance from these.
    char32_t capitalA;
    char32_t smallA;
    // Characters whose styled form lies outside the runs. They must be looked up first, since the
    // place in the run that arithmetic would give is unassigned in Unicode for such letters.
    QHash<QChar, char32_t> exceptions;
};

// Returns the table for a style by reference to a static, so it is built once and remains valid
// for the caller.
const StyleAlphabet &alphabet(LetterStyle style)
{
    // The small letters follow the capitals directly: 0x1D538 + 25 is 0x1D551, and a is 0x1D552.
    // The digit 1 is listed because styledLetters has no arithmetic for digits; the other digits
    // stay plain.
    static const StyleAlphabet doubleStruck {0x1D538, 0x1D552,
        {{u'C', 0x2102}, {u'H', 0x210D}, {u'N', 0x2115}, {u'P', 0x2119}, {u'Q', 0x211A}, {u'R', 0x211D}, {u'Z', 0x2124},
            {u'1', 0x1D7D9}}};
    static const StyleAlphabet script {0x1D49C, 0x1D4B6,
        {{u'B', 0x212C}, {u'E', 0x2130}, {u'F', 0x2131}, {u'H', 0x210B}, {u'I', 0x2110}, {u'L', 0x2112}, {u'M', 0x2133},
            {u'R', 0x211B}, {u'e', 0x212F}, {u'g', 0x210A}, {u'o', 0x2134}}};
    static const StyleAlphabet fraktur {
        0x1D504, 0x1D51E, {{u'C', 0x212D}, {u'H', 0x210C}, {u'I', 0x2111}, {u'R', 0x211C}, {u'Z', 0x2128}}};
    switch (style) {
    case LetterStyle::DoubleStruck:
        return doubleStruck;
    case LetterStyle::Script:
        return script;
    case LetterStyle::Fraktur:
        // Leaves the switch for the final return, which gives the function a result on every path.
        break;
    }
    return fraktur;
}

// The precomposed form where Unicode has one (∈ with the stroke becomes ∉); the stroke goes after
// the argument's last visible character, not after the space that follows a relation.
MathString strikeLastCharacter(MathString argument)
{
    // A reference into the argument, so the edit below changes the string that is returned.
    QList<MathRun> &runs = argument.runs();
    // Walks backwards because trailing runs may be blank or empty; the first run from the end with
    // something visible decides the outcome.
    for (qsizetype index = runs.size() - 1; index >= 0; --index) {
        MathRun &run = runs[index];
        // An image has no text to carry a combining mark, so the argument comes back unstruck.
        // Going on would strike a character that stands before the image.
        if (run.isImage())
            return argument;
        // Finds the end of the visible text. For a relation such as in, the text is U+2005,
        // U+2208, U+2005, and end stops at 2.
        qsizetype end = run.text.size();
        while (end > 0 && run.text.at(end - 1).isSpace())
            --end;
        if (end == 0)
            continue;
        // After the whole cluster: skip back over any marks already on the character.
        const QString struck = run.text.left(end) + QChar(0x0338);
        // Normalizing composes the pair, so U+2208 with the stroke becomes U+2209, while a
        // character with no composed form keeps the combining stroke. The trimmed spaces are put
        // back so the relation keeps its spacing.
        run.text = struck.normalized(QString::NormalizationForm_C) + run.text.mid(end);
        return argument;
    }
    return argument;
}

} // namespace vocabularyDetail

using namespace vocabularyDetail;

// Exposes the ordered list; lookups by name should use symbol(), which goes through the hash.
const QList<QPair<QString, QString>> &symbolList()
{
    return buildSymbolList();
}

// Finds the printed value of a name, or none when the vocabulary lacks it. The lookup is
// case-sensitive: gamma and Gamma are different entries.
std::optional<QString> symbol(const QString &name)
{
    const auto found = symbolMap().constFind(name);
    // Comparing iterators from two calls is valid because symbolMap() returns the same static map
    // each time.
    if (found == symbolMap().constEnd())
        return std::nullopt;
    return *found;
}

bool isRelation(const QString &name)
{
    return relationNames().contains(name);
}

bool isBinaryOperator(const QString &name)
{
    return binaryNames().contains(name);
}

bool isLimitOperator(const QString &name)
{
    return limitNames().contains(name);
}

bool isBigOperator(const QString &name)
{
    return bigNames().contains(name);
}

// Compares the whole cluster, so an "=" that carries a combining mark is not taken for a relation.
bool isRelationCharacter(QStringView character)
{
    return character == u"=" || character == u"<" || character == u">";
}

// Only these ASCII characters count; U+2212, the typographic minus, does not.
bool isBinaryCharacter(QStringView character)
{
    return character == u"+" || character == u"-" || character == u"*" || character == u"/";
}

// Gives the combining mark for an accent command, or none if the name is not one. The wide forms
// share the mark of the narrow ones, so widehat looks the same as hat and does not stretch.
std::optional<QChar> accent(const QString &name)
{
    static const QHash<QString, QChar> accents = {{QStringLiteral("hat"), QChar(0x0302)},
        {QStringLiteral("widehat"), QChar(0x0302)}, {QStringLiteral("bar"), QChar(0x0304)},
        {QStringLiteral("tilde"), QChar(0x0303)}, {QStringLiteral("widetilde"), QChar(0x0303)},
        {QStringLiteral("dot"), QChar(0x0307)}, {QStringLiteral("ddot"), QChar(0x0308)},
        {QStringLiteral("vec"), QChar(0x20D7)}, {QStringLiteral("check"), QChar(0x030C)},
        {QStringLiteral("breve"), QChar(0x0306)}, {QStringLiteral("acute"), QChar(0x0301)},
        {QStringLiteral("grave"), QChar(0x0300)}, {QStringLiteral("mathring"), QChar(0x030A)}};
    const auto found = accents.constFind(name);
    if (found == accents.constEnd())
        return std::nullopt;
    return *found;
}

// Maps text to a letter style one UTF-16 unit at a time. Double-struck B is 0x1D538 + 1 = 0x1D539,
// while R is an exception and gives 0x211D. Characters without a styled form are kept as they are.
QString styledLetters(const QString &text, LetterStyle style)
{
    const StyleAlphabet &letters = alphabet(style);
    QString result;
    for (const QChar c : text) {
        // Plain spaces are dropped, so "A B" gives two adjacent letters.
        if (c == QLatin1Char(' '))
            continue;
        const auto exception = letters.exceptions.constFind(c);
        // Zero means no styled form was found; no table maps a character to it.
        char32_t mapped = 0;
        if (exception != letters.exceptions.constEnd())
            mapped = *exception;
        else if (c >= u'A' && c <= u'Z')
            mapped = letters.capitalA + char32_t(c.unicode() - u'A');
        else if (c >= u'a' && c <= u'z')
            mapped = letters.smallA + char32_t(c.unicode() - u'a');
        // The mapped code point may need two QChars, hence the conversion. In the other branch
        // both halves of a surrogate pair pass through in order, so the character survives.
        if (mapped != 0)
            result += QString::fromUcs4(&mapped, 1);
        else
            result += c;
    }
    return result;
}

// Translates a spacing command to Unicode space characters, with qquad as two em spaces. None
// means the name is not a spacing command, which is different from an empty space.
std::optional<QString> spaceCommand(const QString &name)
{
    if (name == QLatin1String("quad"))
        return QString(QChar(0x2003));
    if (name == QLatin1String("qquad"))
        return QString(2, QChar(0x2003));
    if (name == QLatin1String("enspace"))
        return QString(QChar(0x2002));
    if (name == QLatin1String("thinspace"))
        return QString(QChar(0x2009));
    return std::nullopt;
}

// Typesets a command that is an accent or a vocabulary name. The order of the tests matters:
// accents have no symbol entry and would be shown as unknown, and the spacing rules need a value
// that was found. afterOperand tells whether something stands to the left for a binary operator to
// join.
MathString symbolCommand(Parser &parser, const QString &name, bool afterOperand)
{
    if (const std::optional<QChar> mark = accent(name)) {
        MathString result = nextArgument(parser);
        // A combining mark attaches to the character before it, so it goes after the argument;
        // over several letters, as in \hat{ab}, it lands on the last one.
        result.append(upright(QString(*mark), parser.font, parser.color));
        return result;
    }
    const std::optional<QString> value = symbol(name);
    // An unknown command stays visible as its source, so \foo prints as "\foo" rather than
    // vanishing.
    if (!value)
        return upright(QLatin1Char('\\') + name, parser.font, parser.color);
    if (isLimitOperator(name))
        return limitOperator(parser, name, *value);
    // Relations are spaced on both sides whatever comes before them, unlike binary operators.
    if (isRelation(name))
        return upright(QChar(0x2005) + *value + QChar(0x2005), parser.font, parser.color);
    // Without an operand on the left the sign is a prefix, so \pm at the start of a formula falls
    // through to the unspaced form below.
    if (isBinaryOperator(name) && afterOperand)
        return upright(QChar(0x2009) + *value + QChar(0x2009), parser.font, parser.color);
    return upright(*value, parser.font, parser.color);
}

// Sets the argument of a letter style command from its raw source: the characters are mapped
// directly and are not typeset as a formula of their own.
MathString letterStyleCommand(Parser &parser, LetterStyle style)
{
    const QString raw = rawArgument(parser);
    if (style == LetterStyle::DoubleStruck) {
        // The lookup needs the whole argument to match a key: R finds "mathbb{R}", while RN finds
        // nothing and is mapped letter by letter below. Both ways give the same character for a
        // single R.
        if (const std::optional<QString> value = symbol(QLatin1String("mathbb{") + raw + QLatin1Char('}')))
            return upright(*value, parser.font, parser.color);
    }
    return upright(styledLetters(raw, style), parser.font, parser.color);
}

// Typesets the modulo commands. Only pmod reads an argument and adds parentheses; every other name
// passed here gives the bare word mod between spaces and leaves the parser where it is.
MathString moduloCommand(Parser &parser, const QString &name)
{
    if (name != QLatin1String("pmod"))
        return upright(QChar(0x2005) + QLatin1String("mod") + QChar(0x2005), parser.font, parser.color);
    MathString result = upright(QChar(0x2003) + QLatin1String("(mod") + QChar(0x2005), parser.font, parser.color);
    // The argument is typeset by a parser of its own, one level deeper, with the same font and
    // display setting. Its work counts towards the whole formula through the shared counters.
    Parser inner = parser.fresh(rawArgument(parser), parser.font, parser.display);
    result.append(typeset(inner));
    result.append(upright(QStringLiteral(")"), parser.font, parser.color));
    return result;
}

// Reads the next argument and strikes its last visible character, so a negated in prints as
// U+2209.
MathString negation(Parser &parser)
{
    return strikeLastCharacter(nextArgument(parser));
}

} // namespace rendering::MathTypesetter
