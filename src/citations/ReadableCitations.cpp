#include "citations/ReadableCitations.h"

#include <QCoreApplication>
#include <QStringList>

#include <array>

namespace citations {

const QRegularExpression &markerExpression()
{
    // The token alternatives, written once and repeated after each comma.
    static const QRegularExpression expression = [] {
        const QString token = QStringLiteral(R"((?:p\d+(?:\s*[-–]\s*p?\d+)?|note|code\d+|c\d+|t\d{1,3}:\d{2}))");
        QRegularExpression built(
            QStringLiteral(R"(\[()") + token + QStringLiteral(R"((?:\s*,\s*)") + token + QStringLiteral(R"()*)\])"),
            QRegularExpression::UseUnicodePropertiesOption);
        built.optimize();
        return built;
    }();
    return expression;
}

namespace {

// Blanks are the space separators and the tab; the marker expression lets any of them stand
// around a range's dash.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimBlanksAndP(QStringView piece)
{
    const auto trimmable = [](QChar c) { return isBlank(c) || c == u'p'; };
    while (!piece.isEmpty() && trimmable(piece.front()))
        piece = piece.mid(1);
    while (!piece.isEmpty() && trimmable(piece.back()))
        piece.chop(1);
    return piece;
}

// A decimal integer as a 64-bit signed number reads it: an optional sign, then digits only; too
// large a number reads as nothing rather than wrapping.
std::optional<qint64> readInteger(QStringView text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    for (QChar c : text) {
        if (!(c.isDigit() && c.unicode() < 128) && c != u'+' && c != u'-')
            return std::nullopt; // toLongLong skips surrounding white space; the reader does not
    }
    return value;
}

} // namespace

std::optional<std::pair<qint64, qint64>> parsePageToken(QStringView token)
{
    if (!token.startsWith(u'p'))
        return std::nullopt;
    // Only the first two non-empty pieces between dashes count; answers are checked token by
    // token, so nothing here allocates.
    std::array<QStringView, 2> pieces;
    qsizetype found = 0;
    qsizetype start = 1;
    for (qsizetype i = 1; i <= token.size() && found < 2; ++i) {
        if (i == token.size() || token[i] == u'-' || token[i] == QChar(0x2013)) {
            if (i > start)
                pieces[size_t(found++)] = token.mid(start, i - start);
            start = i + 1;
        }
    }
    if (found == 0)
        return std::nullopt;
    const std::optional<qint64> first = readInteger(trimBlanksAndP(pieces[0]));
    if (!first)
        return std::nullopt;
    qint64 last = *first;
    if (found > 1) {
        if (const std::optional<qint64> other = readInteger(trimBlanksAndP(pieces[1])))
            last = *other;
    }
    return std::pair {std::min(*first, last), std::max(*first, last)};
}

QString yourNoteLabel()
{
    return QCoreApplication::translate("citations", "your note");
}

namespace {

QString label(QStringView piece)
{
    if (const auto pages = parsePageToken(piece)) {
        if (pages->first == pages->second)
            return QStringLiteral("p. ") + QString::number(pages->first);
        return QStringLiteral("pp. ") + QString::number(pages->first) + QChar(0x2013) + QString::number(pages->second);
    }
    if (piece == u"note")
        return yourNoteLabel();
    return piece.toString();
}

QStringView trimBlanks(QStringView piece)
{
    while (!piece.isEmpty() && isBlank(piece.front()))
        piece = piece.mid(1);
    while (!piece.isEmpty() && isBlank(piece.back()))
        piece.chop(1);
    return piece;
}

} // namespace

QString readableCitations(const QString &text)
{
    if (!text.contains(u'['))
        return text;
    QString result;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = markerExpression().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        QStringList labels;
        for (QStringView piece : match.capturedView(1).split(u',', Qt::SkipEmptyParts))
            labels.append(label(trimBlanks(piece)));
        result += u'(' + labels.join(QStringLiteral("; ")) + u')';
        copied = match.capturedEnd();
    }
    if (copied == 0)
        return text;
    result += QStringView(text).mid(copied);
    return result;
}

} // namespace citations
