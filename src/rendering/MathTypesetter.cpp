/*
 * Reads a formula by recursive descent over one Parser and joins the pieces into a MathString.
 * typeset() loops over the source, handing backslashes to command() and other characters to
 * plainCharacter(); dispatch() picks a handler by name, and handlers fetch arguments through
 * nextArgument() or rawArgument(), which may lead back into typeset() by way of group(). The steps
 * share the parser's position, its nesting depth, its work count, the overflow flag of constructs
 * too large to draw, and afterOperand, which decides whether a sign is spaced as a binary
 * operator.
 */
#include "rendering/MathTypesetter.h"

#include <QHash>

namespace rendering::MathTypesetter {

namespace detail {

// Counts one level of nesting for as long as it lives.
class DepthGuard
{
public:
    // The destructor takes the level back on every way out, so the early returns of typeset() and
    // command() need no care of their own.
    explicit DepthGuard(Parser &parser) : m_parser(parser) { ++m_parser.depth; }
    ~DepthGuard() { --m_parser.depth; }
    DepthGuard(const DepthGuard &) = delete;
    DepthGuard &operator=(const DepthGuard &) = delete;

private:
    Parser &m_parser;
};

// Past the nesting cap: the source from the position to the end of the current group (or of the
// formula) is consumed and shown as text.
MathString restAsSource(Parser &parser)
{
    const qsizetype start = parser.position;
    int depth = 0;
    while (!parser.atEnd()) {
        // A backslash and the character after it are skipped together, so the braces of "\{" and
        // "\}" do not count as nesting. The minimum keeps a backslash at the very end from moving
        // the position past the source.
        if (parser.is(parser.position, u'\\')) {
            parser.position = std::min(parser.position + 2, parser.count());
            continue;
        }
        if (parser.is(parser.position, u'{'))
            ++depth;
        else if (parser.is(parser.position, u'}')) {
            // The brace that closes the current group stays unread, because group() steps over it.
            // From "a{b}c}d" this takes "a{b}c".
            if (depth == 0)
                break;
            --depth;
        }
        ++parser.position;
    }
    return upright(parser.slice(start, parser.position), parser.font, parser.color);
}

enum class CommandKind {
    Fraction,
    Binomial,
    Root,
    Left,
    Sized,
    Begin,
    End,
    Space,
    Ignored,
    IgnoredWithArgument,
    Colour,
    Tag,
    Text,
    Bold,
    Italic,
    DoubleStruck,
    Script,
    Fraktur,
    Line,
    OverUnder,
    Brace,
    Boxed,
    Modulo,
    Not,
};

// Names are stored without their backslash. dispatch() looks here before it tries symbolCommand(),
// so a name added here takes precedence over a symbol of the same name.
const QHash<QString, CommandKind> &commandKinds()
{
    static const QHash<QString, CommandKind> kinds = [] {
        QHash<QString, CommandKind> table;
        const auto add = [&table](std::initializer_list<const char *> names, CommandKind kind) {
            for (const char *name : names)
                table.insert(QString::fromLatin1(name), kind);
        };
        add({"frac", "dfrac", "tfrac", "cfrac"}, CommandKind::Fraction);
        add({"binom", "dbinom", "tbinom"}, CommandKind::Binomial);
        add({"sqrt"}, CommandKind::Root);
        add({"left"}, CommandKind::Left);
        add({"right", "middle", "big", "Big", "bigg", "Bigg", "bigl", "bigr", "Bigl", "Bigr", "biggl", "biggr", "Biggl",
                "Biggr", "bigm", "Bigm"},
            CommandKind::Sized);
        add({"begin"}, CommandKind::Begin);
        add({"end"}, CommandKind::End);
        add({"quad", "qquad", "enspace", "thinspace"}, CommandKind::Space);
        add({"displaystyle", "textstyle", "scriptstyle", "limits", "nolimits", "nonumber", "notag", "hline",
                "centering", "middlebar", "allowbreak", "nobreak", "relax", "mathstrut", "strut"},
            CommandKind::Ignored);
        add({"label", "hspace", "vspace", "phantom", "hphantom", "vphantom", "color"},
            CommandKind::IgnoredWithArgument);
        add({"textcolor", "colorbox"}, CommandKind::Colour);
        add({"tag"}, CommandKind::Tag);
        add({"text", "textrm", "mathrm", "operatorname", "textnormal", "mbox", "textup", "textsf", "texttt", "mathtt",
                "mathsf", "hbox"},
            CommandKind::Text);
        add({"textbf", "mathbf", "boldsymbol", "bm", "pmb", "mathbold"}, CommandKind::Bold);
        add({"textit", "mathit", "emph"}, CommandKind::Italic);
        add({"mathbb", "Bbb", "mathds"}, CommandKind::DoubleStruck);
        add({"mathcal", "mathscr"}, CommandKind::Script);
        add({"mathfrak"}, CommandKind::Fraktur);
        add({"overline", "widebar", "underline"}, CommandKind::Line);
        add({"overset", "stackrel", "underset"}, CommandKind::OverUnder);
        add({"overbrace", "underbrace"}, CommandKind::Brace);
        add({"boxed", "fbox", "framebox"}, CommandKind::Boxed);
        add({"pmod", "bmod", "mod"}, CommandKind::Modulo);
        add({"not"}, CommandKind::Not);
        return table;
    }();
    return kinds;
}

MathString textCommand(Parser &parser, const QString &name)
{
    skipSpaces(parser);
    // Without a braced argument nothing is shown or consumed beyond the spaces, and the next
    // character is typeset normally.
    if (!parser.is(parser.position, u'{'))
        return {};
    const QString raw = rawArgument(parser);
    // The math names may hold real mathematics: "\mathrm{x_1}" is typeset with its subscript,
    // while "\text{x_1}" shows the underscore as it stands.
    const bool mathName = name.startsWith(QLatin1String("math")) || name == QLatin1String("operatorname");
    if (mathName
        && (raw.contains(QLatin1Char('\\')) || raw.contains(QLatin1Char('_')) || raw.contains(QLatin1Char('^')))) {
        Parser inner = parser.fresh(raw, parser.font, parser.display);
        MathString result = typeset(inner);
        // Typesetting has set single ASCII letters in italics, which these commands must undo.
        result.transformFonts([](QFont &font) { font = uprightFace(font); });
        return result;
    }
    QString text = raw;
    // This text is not parsed again, so an escaped space has to be turned into a plain one here.
    text.replace(QLatin1String("\\ "), QLatin1String(" "));
    return upright(text, parser.font, parser.color);
}

MathString boldCommand(Parser &parser, const QString &name)
{
    MathString result = nextArgument(parser);
    // glyph() makes letters italic; these two names keep that slant under the bold weight, while
    // the others, such as "mathbf", remove it.
    const bool keepItalic = name == QLatin1String("boldsymbol") || name == QLatin1String("bm");
    result.transformFonts([keepItalic](QFont &font) {
        if (!keepItalic)
            font = uprightFace(font);
        font.setBold(true);
    });
    return result;
}

// Expects the position on the character after the backslash, which command() has checked to exist.
// Characters without a meaning of their own show as themselves, so "\{" gives a brace and "\%" a
// percent sign.
MathString nonLetterCommand(Parser &parser)
{
    const QStringView c = parser.at(parser.position++);
    QString text;
    if (c == u",")
        text = QString(QChar(0x2009));
    else if (c == u":" || c == u">")
        text = QString(QChar(0x2005));
    else if (c == u";")
        text = QString(QChar(0x2004));
    else if (c == u"!")
        return {};
    else if (c == u" " || c == u"\\")
        text = QStringLiteral(" ");
    else if (c == u"|")
        text = QString(QChar(0x2016));
    else
        text = c.toString();
    return upright(text, parser.font, parser.color);
}

// Expects the position just after the name; each handler consumes its own arguments, and command()
// takes whatever was consumed as the source to show on overflow.
MathString dispatch(Parser &parser, const QString &name, bool afterOperand)
{
    const auto kind = commandKinds().constFind(name);
    if (kind == commandKinds().constEnd())
        return symbolCommand(parser, name, afterOperand);
    switch (*kind) {
    case CommandKind::Fraction:
        return fraction(parser, name);
    case CommandKind::Binomial:
        return binomial(parser);
    case CommandKind::Root:
        return squareRoot(parser);
    case CommandKind::Left:
        return leftRight(parser);
    case CommandKind::Sized:
        return sizedDelimiter(parser, name);
    case CommandKind::Begin:
        return environment(parser);
    case CommandKind::End:
        // An \end met here has no environment waiting for it; its argument is read so that the
        // name does not appear as text.
        rawArgument(parser);
        return {};
    case CommandKind::Space:
        return upright(spaceCommand(name).value_or(QString()), parser.font, parser.color);
    case CommandKind::Ignored:
        return {};
    case CommandKind::IgnoredWithArgument:
        rawArgument(parser);
        return {};
    case CommandKind::Colour:
        // The colour name is read and dropped, and the content keeps the surrounding colour.
        rawArgument(parser);
        return nextArgument(parser);
    case CommandKind::Tag:
        // "\tag{3}" becomes an em space followed by "(3)", on the same line as the formula.
        return upright(QString(QChar(0x2003)) + QLatin1Char('(') + rawArgument(parser) + QLatin1Char(')'), parser.font,
            parser.color);
    case CommandKind::Text:
        return textCommand(parser, name);
    case CommandKind::Bold:
        return boldCommand(parser, name);
    case CommandKind::Italic: {
        MathString result = nextArgument(parser);
        result.transformFonts([](QFont &font) { font.setItalic(true); });
        return result;
    }
    case CommandKind::DoubleStruck:
        return letterStyleCommand(parser, LetterStyle::DoubleStruck);
    case CommandKind::Script:
        return letterStyleCommand(parser, LetterStyle::Script);
    case CommandKind::Fraktur:
        return letterStyleCommand(parser, LetterStyle::Fraktur);
    case CommandKind::Line:
        return line(parser, name);
    case CommandKind::OverUnder:
        return overUnderText(parser, name);
    case CommandKind::Brace:
        // The brace itself is not drawn; only the content under or over it is shown.
        return nextArgument(parser);
    case CommandKind::Boxed: {
        Parser inner = parser.fresh(rawArgument(parser), parser.font, parser.display);
        return boxed(parser, typeset(inner));
    }
    case CommandKind::Modulo:
        return moduloCommand(parser, name);
    case CommandKind::Not:
        return negation(parser);
    }
    return {};
}

// Expects the character to be consumed already, with the position just past it.
MathString plainCharacter(Parser &parser, QStringView c)
{
    const QFont &font = parser.font;
    const QColor &color = parser.color;
    if (c == u"^" || c == u"_") {
        // A script pair too large to draw shows its source, like a command would.
        const qsizetype start = parser.position - 1;
        // The flag is cleared so that afterwards it speaks of this script pair alone, then put
        // back so that a fallback here does not turn the enclosing construct into source too.
        const bool outerOverflow = parser.overflow;
        parser.overflow = false;
        MathString output = attachScripts(parser, c.front());
        if (parser.overflow)
            output = upright(parser.slice(start, parser.position), font, color);
        parser.overflow = outerOverflow;
        return output;
    }
    if (c == u"{")
        return group(parser);
    // Blanks in the source have no width in mathematics, and an ampersand that gets this far
    // separates no cells. Returning early leaves afterOperand as it was, so the minus in "a -b" is
    // still binary.
    if (c == u" " || c == u"\n" || c == u"\t" || c == u"&")
        return {};
    if (c == u"~")
        return upright(QStringLiteral(" "), font, color);
    MathString output;
    if (c == u"'")
        output = upright(QString(QChar(0x2032)), font, color);
    else if (c == u"," || c == u";")
        output = upright(c.toString() + QChar(0x2006), font, color);
    else if (isRelationCharacter(c))
        output = upright(QChar(0x2005) + c.toString() + QChar(0x2005), font, color);
    else if (isBinaryCharacter(c) && parser.afterOperand)
        output = upright(QChar(0x2009) + c.toString() + QChar(0x2009), font, color);
    else
        output = glyph(c, font, color);
    parser.afterOperand = true;
    return output;
}

} // namespace detail

using namespace detail;

// Names match exactly, so a starred form counts only if it is listed: "align*" is, "split*" is
// not.
const QStringList &supportedEnvironments()
{
    static const QStringList names = {QStringLiteral("aligned"), QStringLiteral("align"), QStringLiteral("align*"),
        QStringLiteral("alignat"), QStringLiteral("alignat*"), QStringLiteral("alignedat"), QStringLiteral("split"),
        QStringLiteral("eqnarray"), QStringLiteral("eqnarray*"), QStringLiteral("gathered"), QStringLiteral("gather"),
        QStringLiteral("gather*"), QStringLiteral("equation"), QStringLiteral("equation*"), QStringLiteral("multline"),
        QStringLiteral("multline*"), QStringLiteral("center"), QStringLiteral("cases"), QStringLiteral("dcases"),
        QStringLiteral("rcases"), QStringLiteral("matrix"), QStringLiteral("pmatrix"), QStringLiteral("bmatrix"),
        QStringLiteral("Bmatrix"), QStringLiteral("vmatrix"), QStringLiteral("Vmatrix"), QStringLiteral("smallmatrix"),
        QStringLiteral("array"), QStringLiteral("subarray")};
    return names;
}

bool isSupportedEnvironment(const QString &name)
{
    return supportedEnvironments().contains(name);
}

MathString typeset(Parser &parser, Until until)
{
    DepthGuard guard(parser);
    // The guard has already counted this call, so kMaxDepth levels are typeset and the next one
    // falls back to source.
    if (parser.depth > kMaxDepth)
        return restAsSource(parser);
    MathString result;
    while (!parser.atEnd()) {
        // The closing brace is left for group() to step over. With Until::End a stray one is read
        // as an ordinary character.
        if (until == Until::Brace && parser.is(parser.position, u'}'))
            break;
        *parser.work += kWorkPerStep;
        if (parser.exhausted()) {
            // The formula will be shown as its source: the rest of it is not worth typesetting.
            if (until == Until::Brace) {
                // Only the rest of this group is taken. The next turn of the loop then meets its
                // closing brace or the end of the source, so the enclosing levels still find their
                // own braces and finish in order.
                result.append(restAsSource(parser));
                continue;
            }
            result.append(upright(parser.slice(parser.position, parser.count()), parser.font, parser.color));
            parser.position = parser.count();
            break;
        }
        if (parser.is(parser.position, u'\\')) {
            // The command sees the flag as it was before it; any output it gives then counts as an
            // operand for the sign that follows.
            const MathString output = command(parser, parser.afterOperand);
            if (!output.isEmpty())
                parser.afterOperand = true;
            result.append(output);
            continue;
        }
        const QStringView c = parser.at(parser.position++);
        result.append(plainCharacter(parser, c));
    }
    return result;
}

MathString group(Parser &parser)
{
    // A group starts without an operand, so a leading sign in it is not spaced as binary, and the
    // outer state returns once the group is done.
    const bool saved = parser.afterOperand;
    parser.afterOperand = false;
    MathString result = typeset(parser, Until::Brace);
    // At the end of the source the brace may be missing; an unclosed group simply ends there.
    if (parser.is(parser.position, u'}'))
        ++parser.position;
    parser.afterOperand = saved;
    return result;
}

// Takes a braced group, a command with its own arguments, or one single character: from "12" it
// takes "1" and leaves "2" for the next call. At the end of the source the result is empty.
MathString nextArgument(Parser &parser)
{
    skipSpaces(parser);
    if (parser.atEnd())
        return {};
    if (parser.is(parser.position, u'{')) {
        ++parser.position;
        return group(parser);
    }
    if (parser.is(parser.position, u'\\'))
        return command(parser, false);
    const QStringView c = parser.at(parser.position++);
    // glyph() rather than plainCharacter(), so a lone operator or comma given as an argument gets
    // no spacing around it.
    return glyph(c, parser.font, parser.color);
}

// Returns the argument as source text for handlers that need a name or parse it themselves. Outer
// braces are removed and inner ones kept: "{a{b}c}" gives "a{b}c".
QString rawArgument(Parser &parser)
{
    skipSpaces(parser);
    if (parser.atEnd())
        return {};
    const qsizetype start = parser.position;
    if (parser.is(start, u'{')) {
        int depth = 1;
        qsizetype index = start + 1;
        for (; index < parser.count(); ++index) {
            if (parser.is(index, u'{')) {
                ++depth;
            } else if (parser.is(index, u'}')) {
                if (--depth == 0)
                    break;
            }
        }
        // Without a closing brace the index stops at count(), and one more step would leave the
        // source; the argument is then everything up to the end.
        parser.position = std::min(index + 1, parser.count());
        return parser.slice(start + 1, index);
    }
    if (parser.is(start, u'\\')) {
        // A command as argument keeps its backslash but not its own arguments: "\alpha b" gives
        // "\alpha", and "\{" gives both characters.
        parser.position = start + 1;
        if (parser.atEnd())
            return parser.slice(start, parser.position);
        if (!parser.isLetter(parser.position)) {
            ++parser.position;
            return parser.slice(start, parser.position);
        }
        commandName(parser);
        return parser.slice(start, parser.position);
    }
    ++parser.position;
    return parser.slice(start, parser.position);
}

// No bracket gives no value, while "[]" gives an empty string, so callers can tell the two apart.
// Leading spaces are consumed in either case.
std::optional<QString> optionalArgument(Parser &parser)
{
    skipSpaces(parser);
    if (!parser.is(parser.position, u'['))
        return std::nullopt;
    const qsizetype start = parser.position + 1;
    // A bracket inside braces does not end the argument: "[{]}]" gives "{]}".
    int depth = 0;
    qsizetype index = start;
    for (; index < parser.count(); ++index) {
        if (parser.is(index, u'{'))
            ++depth;
        else if (parser.is(index, u'}'))
            --depth;
        else if (depth == 0 && parser.is(index, u']'))
            break;
    }
    parser.position = std::min(index + 1, parser.count());
    return parser.slice(start, index);
}

QString commandName(Parser &parser)
{
    // The name ends at the first character that is not a letter, so "\frac12" reads "frac" and
    // leaves "12" for the arguments. The loop has no end check and relies on isLetter() being
    // false past the source.
    const qsizetype start = parser.position;
    while (parser.isLetter(parser.position))
        ++parser.position;
    return parser.slice(start, parser.position);
}

void skipSpaces(Parser &parser)
{
    // Likewise relies on is() being false past the end.
    while (parser.is(parser.position, u' ') || parser.is(parser.position, u'\n'))
        ++parser.position;
}

MathString command(Parser &parser, bool afterOperand)
{
    DepthGuard guard(parser);
    // Checked before the backslash is consumed, so the text shown includes it.
    if (parser.depth > kMaxDepth)
        return restAsSource(parser);
    const qsizetype start = parser.position;
    ++parser.position; // the backslash
    if (parser.atEnd())
        return upright(QStringLiteral("\\"), parser.font, parser.color);
    if (!parser.isLetter(parser.position))
        return nonLetterCommand(parser);
    const QString name = commandName(parser);
    // The star belongs to the name and would otherwise be shown as a character.
    if (name == QLatin1String("operatorname") && parser.is(parser.position, u'*'))
        ++parser.position;
    // Each command judges only its own overflow. A nested command that fell back to source has
    // restored the flag, so the outer construct can still be drawn around that text.
    const bool outerOverflow = parser.overflow;
    parser.overflow = false;
    MathString output = dispatch(parser, name, afterOperand);
    // The slice runs from the backslash to the last argument consumed, so the whole construct
    // reappears as it was written.
    if (parser.overflow)
        output = upright(parser.slice(start, parser.position), parser.font, parser.color);
    parser.overflow = outerOverflow;
    return output;
}

bool isKnownCommand(const QString &name)
{
    // Reads the same table as dispatch(), so a command added there is known here without further
    // change.
    return commandKinds().contains(name) || accent(name).has_value() || symbol(name).has_value();
}

MathString upright(const QString &text, const QFont &font, const QColor &color)
{
    // The font is used as given, and no slant is removed; callers that need an upright face apply
    // uprightFace() themselves.
    return MathString::text(text, font, color);
}

MathString glyph(QStringView character, const QFont &font, const QColor &color)
{
    // Only single ASCII letters become italic; digits, signs, other alphabets and characters of
    // two code units keep the given font.
    const bool asciiLetter = character.size() == 1
        && ((character.front() >= u'a' && character.front() <= u'z')
            || (character.front() >= u'A' && character.front() <= u'Z'));
    return MathString::text(character.toString(), asciiLetter ? italicFace(font) : font, color);
}

} // namespace rendering::MathTypesetter
