/*
 * Builds a reply from the text of a request alone. read() splits the user messages into SOURCE
 * blocks and the prompt around them, and reply() picks the kind of answer from the prompt's
 * wording. A prompt that matches no study task goes to chatReply(), which ranks the pages, keeps
 * the best few and quotes one passage from each. pieces() cuts the finished text for streaming. No
 * state is kept between requests.
 */
#include "DemoTutor.h"

#include "DemoTutorText.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

namespace demo {

using namespace tutortext;

namespace {

// How the app's study tasks begin or word their instructions; anything else is a question.
const QString mapInstruction = QStringLiteral("For EACH source block below, write one section");
const QString reducePrefix = QStringLiteral("Below are page-by-page notes for ");
const QString practiceInstruction = QStringLiteral(" practice questions based only on ");
const QString flashcardsInstruction = QStringLiteral(" flashcards from ");
const QString markingInstruction = QStringLiteral("Mark the learner's answer");
const QString connectionTest = QStringLiteral("Reply with the single word OK.");

// The words that make a question one about code.
bool asksAboutCode(const QString &prompt)
{
    // The open endings let "implementing" and "JavaScript" count as well, in upper or lower case.
    static const QRegularExpression code(
        QStringLiteral("\\b(code|program|function|snippet|implement\\w*|python|c\\+\\+|java\\w*|error|compile\\w*)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return code.match(prompt).hasMatch();
}

// Points into the request's list of sources instead of copying the page, so that list must outlive
// the ranking and stay unchanged.
struct Ranked
{
    const DemoTutor::Source *source = nullptr;
    int score = 0;
    qsizetype order = 0;
};

// The pages that use the question's words most, best first (ties in the order they were sent).
QList<Ranked> ranked(const QList<DemoTutor::Source> &sources, const QStringList &question)
{
    QList<Ranked> pages;
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // Pages without statements are left out here, and bestQuote() depends on it: it indexes
        // the statements without testing for an empty list.
        if (statements(sources[i]).isEmpty())
            continue;
        pages << Ranked {&sources[i], occurrences(question, wordsOf(sources[i].text)), i};
    }
    std::stable_sort(pages.begin(), pages.end(), [](const Ranked &a, const Ranked &b) { return a.score > b.score; });
    return pages;
}

// The statement of the page that shares most words with the question, with the next one when the
// first is short (slides break one sentence over several lines).
QString bestQuote(const DemoTutor::Source &source, const QStringList &question)
{
    const QStringList lines = statements(source);
    qsizetype best = 0;
    // Starting below zero lets the first statement win even when no word matches. Only a higher
    // count replaces it, so the earliest of equals stays.
    int bestHits = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int hits = distinctHits(question, wordsOf(lines[i]));
        if (hits > bestHits) {
            best = i;
            bestHits = hits;
        }
    }
    QString quote = lines[best];
    // A statement of 60 characters takes the next one along; one of 80 or more, or the last on the
    // page, stands alone.
    if (quote.size() < 80 && best + 1 < lines.size())
        quote += u' ' + lines[best + 1];
    return shortened(quote, 240);
}

const QString rankingNote
    = QStringLiteral("Beyond the slides: this demo tutor is not a language model. It ranks the pages it was sent by "
                     "how often they use the words of your question,\n\n"
                     "$$\\mathrm{score}(p) = \\sum_{w \\in Q} n_{w,p}$$\n\n"
                     "where Q holds the words of your question and n counts how often each of them appears on page p. "
                     "Connect a real provider for answers in its own words.");

const QString rankingCode = QStringLiteral("For illustration, that ranking in Python:\n\n"
                                           "```python\n"
                                           "def score(page_words, question_words):\n"
                                           "    return sum(page_words.count(w) for w in question_words)\n"
                                           "```");

// Both early returns cover the cases with nothing to quote, so from there on at least one page is
// chosen. The reply then has a lead sentence, one quote line for each chosen page and the ranking
// note, joined by blank lines.
QString chatReply(const DemoTutor::Request &request)
{
    if (request.sources.isEmpty()) {
        return QStringLiteral(
            "No slides came with this question, and this demo tutor answers only from the slides it is "
            "sent. Attach the current page, a page range or the whole deck and ask again.");
    }
    const QStringList question = wordsOf(request.prompt);
    const QList<Ranked> pages = ranked(request.sources, question);
    if (pages.isEmpty())
        return QStringLiteral("The pages you attached hold no readable text, so there is nothing to quote from them.");

    QStringList parts;
    QList<Ranked> chosen;
    for (const Ranked &page : pages) {
        // Pages come sorted, so the first zero score ends the search. Scores 4, 1, 0 choose two
        // pages; 0, 0 choose one, because a page without matches is taken only when it comes
        // first.
        if (chosen.size() == 3 || (page.score == 0 && !chosen.isEmpty()))
            break;
        chosen << page;
    }
    if (chosen.first().score == 0) {
        parts << QStringLiteral("The slides you sent do not use the words of your question, so they do not answer it "
                                "directly. This is what they begin with:");
        chosen = chosen.mid(0, 1);
    } else {
        QStringList places;
        for (const Ranked &page : chosen)
            places << placeOf(*page.source);
        parts << QStringLiteral("The slides answer this on %1.").arg(places.join(QStringLiteral(", ")));
    }
    QStringList lines;
    for (const Ranked &page : chosen) {
        // The three values go into one arg() call, which fills them in a single pass. With chained
        // calls a "%2" in a slide's text would be taken for a placeholder.
        lines << QStringLiteral("- %1 reads: %2 [%3]")
                     .arg(capitalised(placeOf(*page.source)), quoted(bestQuote(*page.source, question)),
                         page.source->marker);
    }
    parts << lines.join(u'\n') << rankingNote;
    if (asksAboutCode(request.prompt))
        parts << rankingCode;
    return parts.join(QStringLiteral("\n\n"));
}

} // namespace

// Walks the messages in order, so a follow-up question replaces the prompt while the slides of
// earlier messages stay available. Fields that are missing or of the wrong type read as empty, and
// the result is then an empty request.
DemoTutor::Request DemoTutor::read(const QJsonObject &body)
{
    Request request;
    const auto take = [&request](const QString &text) {
        QString rest;
        for (const Source &source : sourcesIn(text, &rest)) {
            const auto same = std::find_if(request.sources.begin(), request.sources.end(),
                [&source](const Source &known) { return known.marker == source.marker; });
            // The newer text takes the old one's place in the list: p3, p4 and then p3 again
            // leaves the new p3 ahead of p4.
            if (same != request.sources.end())
                *same = source;
            else
                request.sources << source;
        }
        // A text that holds only SOURCE blocks leaves nothing outside them and must not wipe the
        // prompt found before.
        if (!rest.trimmed().isEmpty())
            request.prompt = rest.trimmed();
    };
    for (const QJsonValue &message : body.value(QStringLiteral("messages")).toArray()) {
        const QJsonObject object = message.toObject();
        if (object.value(QStringLiteral("role")).toString() != u"user")
            continue;
        // Content is either one string or a list of parts; of the parts only those of type text
        // are read, so images are passed over.
        const QJsonValue content = object.value(QStringLiteral("content"));
        if (content.isString()) {
            take(content.toString());
            continue;
        }
        for (const QJsonValue &part : content.toArray()) {
            if (part.toObject().value(QStringLiteral("type")).toString() == u"text")
                take(part.toObject().value(QStringLiteral("text")).toString());
        }
    }
    return request;
}

QList<DemoTutor::Source> DemoTutor::sourcesIn(const QString &text, QString *rest)
{
    // The lazy match ends a block at the first line that starts with >>>. A greedy one would
    // swallow everything up to the last block.
    static const QRegularExpression block(
        QStringLiteral("SOURCE \\[([^\\]\\n]+)\\] \u2014 ([^\\n]*)\\n<<<\\n(.*?)\\n>>>"),
        QRegularExpression::DotMatchesEverythingOption);
    // The caption the app puts before a page image.
    static const QRegularExpression caption(QStringLiteral("(?m)^Image of page \\d+ \\[[^\\]\\n]+\\]:$"));
    QList<Source> sources;
    // Where the text not yet copied to `outside` begins; it moves to the end of each block, so the
    // blocks themselves are skipped.
    qsizetype copied = 0;
    QString outside;
    QRegularExpressionMatchIterator it = block.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        sources << Source {match.captured(1), match.captured(2), match.captured(3)};
        outside += QStringView(text).mid(copied, match.capturedStart() - copied);
        copied = match.capturedEnd();
    }
    outside += QStringView(text).mid(copied);
    // Captions are dropped, or a message of slides and images alone would seem to hold a question.
    if (rest)
        *rest = outside.remove(caption);
    return sources;
}

// Whitespace stays with the words before it, and leading whitespace makes a piece of its own, so
// no character is lost. "one two three four" gives "one two three " and "four".
QStringList DemoTutor::pieces(const QString &text)
{
    // Three words a piece: small enough to watch the answer grow.
    static const QRegularExpression piece(QStringLiteral("(?:\\S+\\s*){1,3}|\\s+"));
    QStringList found;
    QRegularExpressionMatchIterator it = piece.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    return found;
}

// The first test that matches decides, so the order counts. Tests for equality or a beginning work
// because read() has trimmed the prompt. The reduce and marking replies are made from the prompt
// alone; the other study tasks get the whole request with its sources.
QString DemoTutor::reply(const Request &request)
{
    const QString &prompt = request.prompt;
    if (prompt == connectionTest)
        return QStringLiteral("OK");
    if (prompt.contains(mapInstruction))
        return mapReply(request);
    if (prompt.startsWith(reducePrefix))
        return reduceReply(prompt);
    if (prompt.startsWith(markingInstruction))
        return markingReply(prompt);
    if (prompt.contains(practiceInstruction))
        return practiceReply(request);
    if (prompt.contains(flashcardsInstruction))
        return flashcardsReply(request);
    return chatReply(request);
}

} // namespace demo
