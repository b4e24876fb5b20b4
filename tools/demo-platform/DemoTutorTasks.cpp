// The demo tutor's replies to the app's study tasks, each in the form the app reads back: a
// practice set or flashcards as JSON in a fenced block, one section per page marker for a
// summary's map request, bullet points with page markers for its reduce request, and a verdict
// first for a typed short answer.

#include "DemoTutorText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace demo::tutortext {

namespace {

// A page joined with its statements. `source` points into the list given to readablePages, so a
// Page must not outlive the request that owns that list. `statements` holds at least one entry,
// because readablePages leaves out pages without any; the remainders taken by its size further
// down rely on that.
struct Page
{
    const DemoTutor::Source *source = nullptr;
    QStringList statements;
};

// The pages that have something to ask about, in the order they were sent.
QList<Page> readablePages(const QList<DemoTutor::Source> &sources)
{
    QList<Page> pages;
    for (const DemoTutor::Source &source : sources) {
        QStringList lines = statements(source);
        if (!lines.isEmpty())
            pages << Page {&source, std::move(lines)};
    }
    return pages;
}

// The count is read only at the very start of the prompt, as one to three digits followed by a
// space, and is then held to 1 to 10. "Write 25 " gives 10 and "Write 0 " gives 1; "Write 1000 "
// does not match and falls back to 5, as does a prompt that opens differently.
int requestedCount(const QString &prompt)
{
    static const QRegularExpression count(QStringLiteral("^Write (\\d{1,3}) "));
    const QRegularExpressionMatch match = count.match(prompt);
    return match.hasMatch() ? std::clamp(match.captured(1).toInt(), 1, 10) : 5;
}

QString fencedJson(const QJsonObject &object)
{
    // Indented JSON ends with a line break, which puts the closing fence on a line of its own.
    return QStringLiteral("```json\n") + QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented))
        + QStringLiteral("```");
}

const QString noSlides = QStringLiteral(
    "No readable slides came with this request, and this demo tutor writes questions only from the slides it is sent.");

// Three wrong options for a question about `page`: statements of other pages first, then fixed ones.
QStringList distractors(const QList<Page> &pages, qsizetype page, const QString &right, qsizetype seed)
{
    QStringList pool;
    // Starting at 1 skips the asked page itself, whose other statements would also be right
    // answers. The remainder wraps around: with three pages and `page` 1, pages 2 and 0 are
    // visited.
    for (qsizetype i = 1; i < pages.size(); ++i) {
        const Page &other = pages[(page + i) % pages.size()];
        // Cut to the same 140 characters as the right option, so that the comparison below also
        // catches equal statements that were both shortened.
        const QString line = shortened(other.statements[seed % other.statements.size()], 140);
        if (line != right && !pool.contains(line))
            pool << line;
    }
    // All three fixed options are added whatever the pool holds, so even a deck with one readable
    // page reaches three. The cut at the end prefers real statements: two of those leave room for
    // just the first fixed one.
    for (const char *fallback : {"The slides leave this topic out.", "Nothing in the deck covers this.",
             "The deck says the opposite of this."}) {
        pool << QString::fromLatin1(fallback);
    }
    return pool.mid(0, 3);
}

// Goes round the pages first and moves on to the next statement after a full round. With three
// pages, index 4 takes the second page and its second statement, or its first again if it has only
// one. `pages` must not be empty, since its size is a divisor; practiceReply checks that.
QJsonObject practiceItem(const QList<Page> &pages, int index, bool multipleChoice)
{
    const qsizetype pageIndex = index % pages.size();
    const Page &page = pages[pageIndex];
    const QString statement = page.statements[(index / pages.size()) % page.statements.size()];
    const QString place = placeOf(*page.source);
    // The arg() overload with several arguments fills all places in one pass, so a "%1" inside
    // slide text is left as it is. Chained calls would replace it.
    QJsonObject item {{QStringLiteral("id"), QStringLiteral("q%1").arg(index + 1)},
        {QStringLiteral("hint"), QStringLiteral("Look again at %1.").arg(place)},
        {QStringLiteral("explanation"),
            QStringLiteral("%1 says: %2 [%3]")
                .arg(capitalised(place), quoted(shortened(statement, 240)), page.source->marker)},
        {QStringLiteral("citations"), QJsonArray {page.source->marker}}};
    if (multipleChoice) {
        const QString right = shortened(statement, 140);
        QStringList options = distractors(pages, pageIndex, right, index);
        // Moves the right option through the four positions from item to item. The list holds
        // three distractors, so inserting at 3 appends, and `answerIndex` stays equal to the real
        // position.
        const int answer = index % 4;
        options.insert(answer, right);
        item.insert(QStringLiteral("type"), QStringLiteral("mcq"));
        item.insert(QStringLiteral("question"), QStringLiteral("Which of these statements is made on %1?").arg(place));
        item.insert(QStringLiteral("options"), QJsonArray::fromStringList(options));
        item.insert(QStringLiteral("answerIndex"), answer);
        return item;
    }
    const QStringList words = statement.split(u' ', Qt::SkipEmptyParts);
    item.insert(QStringLiteral("type"), QStringLiteral("short"));
    // From four words on, the statement is halved, with the odd word going to the answer: seven
    // words show three and ask for four. Shorter ones would give too little to go on, so the whole
    // statement becomes the answer.
    if (words.size() >= 4) {
        const qsizetype half = words.size() / 2;
        item.insert(QStringLiteral("question"),
            QStringLiteral("Complete this statement from %1: %2")
                .arg(place, quoted(words.mid(0, half).join(u' ') + QChar(0x2026))));
        item.insert(QStringLiteral("referenceAnswer"), words.mid(half).join(u' '));
    } else {
        item.insert(QStringLiteral("question"), QStringLiteral("What does %1 say?").arg(place));
        item.insert(QStringLiteral("referenceAnswer"), statement);
    }
    return item;
}

// A map note: the page's first statements, or NO_CONTENT.
QString pageNote(const DemoTutor::Source &source)
{
    const QStringList lines = statements(source);
    // The same word that noteSections looks for when it drops empty notes from a reduce request.
    if (lines.isEmpty())
        return QStringLiteral("NO_CONTENT");
    QStringList bullets;
    for (const QString &line : lines.mid(0, 2))
        bullets << QStringLiteral("- ") + shortened(line, 160);
    return bullets.join(u'\n');
}

// One page's note, cut down to what a summary bullet needs: the marker without its brackets, and
// the first line of the note without its bullet sign.
struct Note
{
    QString marker;
    QString text;
};

// The note sections of a reduce request ("[p3]" and the note after it), NO_CONTENT ones left out.
QList<Note> noteSections(const QString &notes)
{
    // With (?m) the marker must open a line, so a "[p3]" at the end of a bullet does not start a
    // new section. A colon after the marker belongs to the heading.
    static const QRegularExpression head(QStringLiteral("(?m)^\\s*\\[(p\\d+)\\]\\s*:?"));
    QList<Note> found;
    QList<QRegularExpressionMatch> matches;
    QRegularExpressionMatchIterator it = head.globalMatch(notes);
    while (it.hasNext())
        matches << it.next();
    // A note runs from the end of its heading to the start of the next one, or to the end of the
    // text for the last.
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const qsizetype end = i + 1 < matches.size() ? matches[i + 1].capturedStart() : notes.size();
        const QString note = notes.mid(matches[i].capturedEnd(), end - matches[i].capturedEnd()).trimmed();
        if (note.isEmpty() || note.toUpper().startsWith(QStringLiteral("NO_CONTENT")))
            continue;
        // Only the first line is kept. Its bullet sign goes because reduceReply puts its own in
        // front.
        QString first = note.section(u'\n', 0, 0).trimmed();
        if (first.startsWith(u'-') || first.startsWith(u'*'))
            first = first.mid(1).trimmed();
        found << Note {matches[i].captured(1), first};
    }
    return found;
}

// At most `limit` of `items`, spread over the whole list.
template <typename T> QList<T> spread(const QList<T> &items, qsizetype limit)
{
    if (items.size() <= limit)
        return items;
    QList<T> chosen;
    // Multiplying before dividing spaces the picks evenly: ten items with a limit of four give
    // indices 0, 2, 5 and 7. As the list is longer than the limit here, no index comes twice.
    for (qsizetype i = 0; i < limit; ++i)
        chosen << items[i * items.size() / limit];
    return chosen;
}

} // namespace

QString practiceReply(const DemoTutor::Request &request)
{
    const QList<Page> pages = readablePages(request.sources);
    if (pages.isEmpty())
        return noSlides;
    const QString &prompt = request.prompt;
    // The mix wording wins over the short-answer wording. A mix alternates, starting with multiple
    // choice at index 0; a prompt with neither phrase gets multiple choice throughout.
    const bool mixed = prompt.contains(QStringLiteral(" a mix of "));
    const bool allShort = !mixed && prompt.contains(QStringLiteral(" short-answer practice "));
    QJsonArray items;
    const int count = requestedCount(prompt);
    for (int i = 0; i < count; ++i)
        items << practiceItem(pages, i, !allShort && (!mixed || i % 2 == 0));
    return fencedJson(QJsonObject {{QStringLiteral("items"), items}});
}

QString flashcardsReply(const DemoTutor::Request &request)
{
    const QList<Page> pages = readablePages(request.sources);
    if (pages.isEmpty())
        return noSlides;
    QJsonArray cards;
    const int count = requestedCount(request.prompt);
    for (int i = 0; i < count; ++i) {
        const Page &page = pages[i % pages.size()];
        const QString statement = page.statements[(i / pages.size()) % page.statements.size()];
        QStringList words = wordsOf(statement);
        // Longest word first, as a rough guess at the statement's topic. The stable sort keeps
        // sentence order among words of equal length, so the same slides give the same card.
        std::stable_sort(
            words.begin(), words.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        // A statement made up of short or common words leaves nothing in wordsOf, and the page's
        // name stands in as the term.
        const QString term = words.isEmpty() ? placeOf(*page.source) : words.first();
        cards << QJsonObject {
            {QStringLiteral("front"), QStringLiteral("What does %1 say about %2?").arg(placeOf(*page.source), term)},
            {QStringLiteral("back"), shortened(statement, 240)},
            {QStringLiteral("citations"), QJsonArray {page.source->marker}}};
    }
    return fencedJson(QJsonObject {{QStringLiteral("cards"), cards}});
}

QString mapReply(const DemoTutor::Request &request)
{
    QStringList sections;
    for (const DemoTutor::Source &source : request.sources) {
        // Sources whose marker is not a page marker get no section. A page without text still gets
        // one, with NO_CONTENT from pageNote.
        if (pageOf(source.marker))
            sections << QStringLiteral("[%1]\n%2").arg(source.marker, pageNote(source));
    }
    return sections.join(QStringLiteral("\n\n"));
}

QString reduceReply(const QString &prompt)
{
    // "Below are page-by-page notes for <label> of a slide deck. <instruction>" then the notes.
    static const QRegularExpression label(QStringLiteral("^Below are page-by-page notes for (.*?) of a slide deck\\."));
    // The first blank line separates instruction and notes. Without one the notes are empty, and
    // the reply says there was nothing to summarise.
    const qsizetype notesStart = prompt.indexOf(QStringLiteral("\n\n"));
    const QString notes = notesStart < 0 ? QString() : prompt.mid(notesStart + 2);
    const bool detailed = prompt.contains(QStringLiteral("Write a detailed summary"));
    const qsizetype limit = detailed ? 40 : 8;
    const QString title = QStringLiteral("Summary of ") + label.match(prompt).captured(1);

    QStringList bullets;
    for (const Note &note : spread(noteSections(notes), limit))
        bullets << QStringLiteral("- %1 [%2]").arg(note.text, note.marker);
    if (bullets.isEmpty()) {
        // Group summaries: their bullets already carry their markers.
        QStringList lines;
        // Markers at the end of a bullet are no headings for noteSections, so such lines are taken
        // over whole. A line repeated word for word is kept once.
        for (const QString &line : notes.split(u'\n')) {
            if (line.startsWith(QStringLiteral("- ")) && line.contains(QStringLiteral("[p")) && !lines.contains(line))
                lines << line;
        }
        bullets = spread(lines, limit);
    }
    if (bullets.isEmpty())
        return title + QStringLiteral("\n\nThe notes held nothing to summarise.");
    return title + QStringLiteral("\n\n") + bullets.join(u'\n');
}

QString markingReply(const QString &prompt)
{
    // The dot also matches line breaks, so both answers may span several lines. The first group is
    // greedy: if "Learner's answer:" opens more than one line, the last one divides the two.
    static const QRegularExpression parts(QStringLiteral("\\nReference answer: (.*)\\nLearner's answer: (.*)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = parts.match(prompt);
    const QStringList reference = wordsOf(match.captured(1));
    const QStringList answer = wordsOf(match.captured(2));
    const int shared = distinctHits(reference, answer);
    // Comparing the reference with itself counts its distinct key words, the most that `shared`
    // can reach.
    const int asked = distinctHits(reference, reference);
    // Zero also covers a prompt that did not match and a reference without key words; both end as
    // "Not correct". Otherwise three of five words make 0.6 and pass as correct, two of six are
    // partly correct, and one of four is not correct.
    const double share = asked == 0 ? 0 : double(shared) / asked;
    const QString verdict = share >= 0.6 ? QStringLiteral("Correct")
        : share >= 0.3                   ? QStringLiteral("Partly correct")
                                         : QStringLiteral("Not correct");
    return verdict
        + QStringLiteral("\n\nYour answer has %1 of the %2 key words of the reference answer (the demo tutor "
                         "compares words, not meaning).")
              .arg(shared)
              .arg(asked);
}

} // namespace demo::tutortext
