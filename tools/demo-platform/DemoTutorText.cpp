/*
 * Cuts page text and questions into comparable pieces and dresses fragments of them for a reply.
 * Text on both sides of a comparison should pass through wordsOf first, because the two counting
 * functions match whole strings exactly and do no folding of their own. Statements come out
 * unshortened, so a reply applies its own limit before quoting them. Nothing is kept between calls
 * except the patterns and the word set, which are built on first use.
 */
#include "DemoTutorText.h"

#include <QRegularExpression>
#include <QSet>

namespace demo::tutortext {

namespace {

// Words a question is made of that say nothing about which page answers it.
const QSet<QString> &commonWords()
{
    // Entries must be lower case, since wordsOf lowers the text before looking here. Words of one
    // or two letters need no entry; the length check drops them.
    static const QSet<QString> words {QStringLiteral("the"), QStringLiteral("and"), QStringLiteral("for"),
        QStringLiteral("are"), QStringLiteral("how"), QStringLiteral("what"), QStringLiteral("why"),
        QStringLiteral("when"), QStringLiteral("where"), QStringLiteral("which"), QStringLiteral("who"),
        QStringLiteral("does"), QStringLiteral("did"), QStringLiteral("this"), QStringLiteral("that"),
        QStringLiteral("these"), QStringLiteral("those"), QStringLiteral("with"), QStringLiteral("from"),
        QStringLiteral("into"), QStringLiteral("about"), QStringLiteral("can"), QStringLiteral("you"),
        QStringLiteral("your"), QStringLiteral("please"), QStringLiteral("explain"), QStringLiteral("tell"),
        QStringLiteral("slide"), QStringLiteral("slides"), QStringLiteral("page"), QStringLiteral("pages"),
        QStringLiteral("deck"), QStringLiteral("there"), QStringLiteral("their"), QStringLiteral("them"),
        QStringLiteral("have"), QStringLiteral("has"), QStringLiteral("was"), QStringLiteral("were"),
        QStringLiteral("its"), QStringLiteral("not"), QStringLiteral("but"), QStringLiteral("all"),
        QStringLiteral("any"), QStringLiteral("say"), QStringLiteral("says"), QStringLiteral("mean"),
        QStringLiteral("means"), QStringLiteral("work"), QStringLiteral("works"), QStringLiteral("use"),
        QStringLiteral("used"), QStringLiteral("give"), QStringLiteral("show")};
    return words;
}

const QString noTextPlaceholder = QStringLiteral("(no readable text on this page)");

} // namespace

QStringList wordsOf(const QString &text)
{
    // Letters and digits of any script form a word, and anything else separates: "Co-op" becomes
    // "co" and "op", both too short to keep. Repeated words stay in the result, in text order.
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    QStringList words;
    QRegularExpressionMatchIterator it = word.globalMatch(text.toLower());
    while (it.hasNext()) {
        const QString found = it.next().captured();
        if (found.size() >= 3 && !commonWords().contains(found))
            words << found;
    }
    return words;
}

QStringList statements(const DemoTutor::Source &source)
{
    if (source.text.trimmed() == noTextPlaceholder)
        return {};
    // Only the white space is consumed, so the full stop stays with its sentence. A capital must
    // follow, which keeps "e.g. the" together.
    static const QRegularExpression sentenceEnd(QStringLiteral("(?<=[.!?])\\s+(?=\\p{Lu})"));
    QString text = source.text;
    // A hyphen at a line break comes through as U+FFFE from the PDF's text layer.
    text.replace(QChar(0xFFFE), QString());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList found;
    for (const QString &line : text.split(u'\n')) {
        const QString simplified = line.simplified();
        if (simplified.isEmpty())
            continue;
        // Up to 240 characters a line stays whole, even with several sentences in it. A longer
        // line without a sentence end comes out as one long statement.
        if (simplified.size() <= 240) {
            found << simplified;
            continue;
        }
        for (const QString &sentence : simplified.split(sentenceEnd, Qt::SkipEmptyParts))
            found << sentence.trimmed();
    }
    return found;
}

std::optional<int> pageOf(const QString &marker)
{
    // The whole marker must match, so "[p12]" and "P12" give no page. Six digits at most always
    // fit an int.
    static const QRegularExpression page(QStringLiteral("^p(\\d{1,6})$"));
    const QRegularExpressionMatch match = page.match(marker);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QString placeOf(const DemoTutor::Source &source)
{
    if (const std::optional<int> page = pageOf(source.marker))
        return QStringLiteral("page %1").arg(*page);
    return source.title.isEmpty() ? source.marker : source.title;
}

QString shortened(const QString &text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // Searching back from `limit - 1` leaves room for the ellipsis. With a limit of 140, a last
    // space at 70 or earlier, or none at all, would waste too much, and the text is cut inside a
    // word after 139 characters.
    qsizetype cut = text.lastIndexOf(u' ', limit - 1);
    if (cut <= limit / 2)
        cut = limit - 1;
    return text.left(cut).trimmed() + QChar(0x2026);
}

QString quoted(const QString &text)
{
    return QChar(0x201C) + text + QChar(0x201D);
}

QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Repeats in `text` count: "cell" and "wall" against "cell cell" give 2 here but 1 in
// distinctHits.
int occurrences(const QStringList &question, const QStringList &text)
{
    int count = 0;
    for (const QString &word : text)
        count += question.contains(word) ? 1 : 0;
    return count;
}

int distinctHits(const QStringList &question, const QStringList &text)
{
    // As sets, repeats on either side count once, so the result cannot exceed the number of
    // different question words.
    const QSet<QString> present(text.cbegin(), text.cend());
    const QSet<QString> asked(question.cbegin(), question.cend());
    int count = 0;
    for (const QString &word : asked)
        count += present.contains(word) ? 1 : 0;
    return count;
}

} // namespace demo::tutortext
