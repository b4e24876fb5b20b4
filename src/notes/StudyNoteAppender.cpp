/*
 * Turns AI answers, practice sets and flashcards into plain note text, and adds a block of text to
 * a learner's typed note with a way to take it back. makeBlock sets the converted answer between
 * rule lines under a title, date and origin. append joins a block to the stored note and returns
 * an Undo with the text before and after; undo puts the earlier text back only while the note
 * still matches the later one. Both wait for the store to load before reading, and check after
 * that wait that it still exists.
 */
#include "notes/StudyNoteAppender.h"

#include "citations/ReadableCitations.h"
#include "core/Graphemes.h"
#include "learning/LearningStore.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

namespace notes::StudyNoteAppender {

namespace note_appender_detail {

QString tr(const char *text)
{
    return QCoreApplication::translate("notes::StudyNoteAppender", text);
}

QRegularExpression expression(const QString &pattern)
{
    // With Unicode properties \w and \s also cover letters and spaces beyond ASCII, so an accented
    // letter next to a star counts as part of a word.
    QRegularExpression built(pattern, QRegularExpression::UseUnicodePropertiesOption);
    built.optimize();
    return built;
}

struct LineRules
{
    // Needs a space after the signs, so "#tag" is no heading.
    QRegularExpression heading = expression(QStringLiteral(R"(^#{1,6}\s+)"));
    // Keeps the indent as group 1. The space after the sign separates a bullet from emphasis such
    // as "*word*".
    QRegularExpression bullet = expression(QStringLiteral(R"(^(\s*)[*+]\s+)"));
    QRegularExpression bold = expression(QStringLiteral(R"(\*\*(.+?)\*\*)"));
    QRegularExpression underscoreBold = expression(QStringLiteral(R"(__(.+?)__)"));
    // The lookarounds leave stars that are not emphasis alone: "2*3*4" and "a * b * c" stay
    // unchanged.
    QRegularExpression italic = expression(QStringLiteral(R"((?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*]))"));
    QRegularExpression code = expression(QStringLiteral(R"(`([^`]+)`)"));
    // (?s) lets the formula run over several lines; the inline form below stays within one.
    QRegularExpression displayMath = expression(QStringLiteral(R"((?s)\\\[(.+?)\\\])"));
    QRegularExpression inlineMath = expression(QStringLiteral(R"(\\\((.+?)\\\))"));
};

const LineRules &rules()
{
    // Compiled once, on the first call, and shared by later ones.
    static const LineRules built;
    return built;
}

// The order matters: bold goes before italic, because the italic rule alone would turn "**a**"
// into "*a*". "## **Osmosis** is *passive*" ends as "Osmosis is passive".
QString convertedLine(QString line)
{
    const LineRules &r = rules();
    if (const QRegularExpressionMatch heading = r.heading.match(line); heading.hasMatch())
        line = line.mid(heading.capturedEnd());
    line.replace(r.bullet, QStringLiteral("\\1- "));
    line.replace(r.bold, QStringLiteral("\\1"));
    line.replace(r.underscoreBold, QStringLiteral("\\1"));
    line.replace(r.italic, QStringLiteral("\\1"));
    line.replace(r.code, QStringLiteral("\\1"));
    return line;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString optionLetter(qint64 index)
{
    // Counts up from "A" (65): index 0 gives A, 3 gives D.
    return QString(QChar(char16_t(65 + index)));
}

// "p3" and "p5" give "[p3] [p5]"; an absent or empty list gives an empty string.
QString bracketed(const std::optional<QStringList> &citations)
{
    QStringList markers;
    for (const QString &token : citations.value_or(QStringList()))
        markers.append(u'[' + token + u']');
    return markers.join(u' ');
}

QString who(const std::optional<QString> &model, const std::optional<QString> &connection)
{
    if (model && connection)
        return *model + QStringLiteral(" via “") + *connection + QStringLiteral("”");
    if (model)
        return *model;
    if (connection)
        return QStringLiteral("“") + *connection + QStringLiteral("”");
    return tr("an AI model");
}

} // namespace note_appender_detail

using namespace note_appender_detail;

QString readableCitations(const QString &text)
{
    return citations::readableCitations(text);
}

QString noteText(const QString &markdown)
{
    const QStringList lines = markdown.split(u'\n');
    QStringList out;
    out.reserve(lines.size());
    bool inFence = false;
    for (const QString &line : lines) {
        // A view used only to spot a fence behind an indent; the line itself keeps its leading
        // spaces.
        QStringView stripped(line);
        while (!stripped.isEmpty() && (stripped.front() == u' ' || stripped.front() == u'\t'))
            stripped = stripped.mid(1);
        // A fence line switches the state and is dropped. An opening fence that is never closed
        // keeps the rest of the text as code.
        if (stripped.startsWith(QLatin1String("```"))) {
            inFence = !inFence;
            continue;
        }
        // Code lines are indented by four spaces and skip the conversion, so stars and underscores
        // in them survive it.
        out.append(inFence ? QStringLiteral("    ") + line : convertedLine(line));
    }
    QString text = out.join(u'\n');
    // Runs on the joined text, since a display formula may span lines that the loop saw one at a
    // time.
    text.replace(rules().displayMath, QStringLiteral("$$\\1$$"));
    text.replace(rules().inlineMath, QStringLiteral("$\\1$"));
    return readableCitations(text).trimmed();
}

QString practiceNoteText(const PracticeSet &set)
{
    QStringList lines;
    for (qsizetype n = 0; n < set.items.size(); ++n) {
        const PracticeSet::Item &item = set.items[n];
        lines.append(QString::number(n + 1) + QStringLiteral(". ") + item.question);
        const QStringList options = item.options.value_or(QStringList());
        for (qsizetype i = 0; i < options.size(); ++i)
            lines.append(QStringLiteral("   ") + optionLetter(i) + QStringLiteral(". ") + options[i]);
    }
    lines.append(QString());
    lines.append(tr("Answers"));
    // A second pass with the same numbering, so each answer can be matched to its question above.
    for (qsizetype n = 0; n < set.items.size(); ++n) {
        const PracticeSet::Item &item = set.items[n];
        QString answer;
        // The index is used only if it falls within the options: 1 of two options gives "B. " and
        // the second text. Otherwise the reference answer stands in, and without one the answer is
        // empty.
        if (item.answerIndex && item.options && *item.answerIndex >= 0 && *item.answerIndex < item.options->size())
            answer = optionLetter(*item.answerIndex) + QStringLiteral(". ") + item.options->at(*item.answerIndex);
        else if (item.referenceAnswer)
            answer = *item.referenceAnswer;
        lines.append(QString::number(n + 1) + QStringLiteral(". ") + answer + QStringLiteral(" — ") + item.explanation
            + u' ' + bracketed(item.citations));
    }
    return lines.join(u'\n');
}

QString flashcardText(const Flashcards::Card &card)
{
    return QStringLiteral("• ") + card.front + QStringLiteral("\n  ") + card.back + u' ' + bracketed(card.citations);
}

QString flashcardsNoteText(const QList<Flashcards::Card> &cards)
{
    QStringList texts;
    for (const Flashcards::Card &card : cards)
        texts.append(flashcardText(card));
    return texts.join(u'\n');
}

QString mediumDate(const QDate &date)
{
    // Qt has no medium style: the long one without the weekday and with abbreviated months.
    QString format = QLocale().dateFormat(QLocale::LongFormat);
    // Four d's are the weekday name, removed with the comma or full stop after it: "dddd, MMMM d,
    // yyyy" becomes "MMM d, yyyy". A plain day number has fewer d's and stays.
    static const QRegularExpression weekday(QStringLiteral(R"(d{4}[,.]?\s*)"));
    format.remove(weekday);
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return QLocale().toString(date, format.trimmed());
}

QString makeBlock(const QString &title, const std::optional<QString> &source, const std::optional<QString> &model,
    const std::optional<QString> &connection, const QString &answerText, const QDateTime &date)
{
    const QString rule8(8, QChar(0x2500));
    QStringList lines;
    lines.append(rule8 + u' ' + title + QStringLiteral(" · ") + mediumDate(date.date()) + u' ' + rule8);
    if (source)
        lines.append(tr("Source: ") + *source);
    lines.append(tr("Generated by %1. AI-generated; check against the slides.").arg(who(model, connection)));
    lines.append(QString());
    lines.append(noteText(answerText));
    lines.append(QString(32, QChar(0x2500)));
    return lines.join(u'\n');
}

QString appendedNote(const QString &oldText, const QString &block)
{
    // An old note of nothing but white space is replaced, not kept above the block.
    return isBlank(oldText) ? block : oldText + QStringLiteral("\n\n") + block;
}

// Takes block and lernit by value because the coroutine still needs them after a suspension, when
// the caller's own may be gone. The store must not be null on entry.
QCoro::Task<core::Result<Undo, AppendError>> append(
    QString block, qint64 lernitID, std::optional<catalogue::Lernit> lernit, learning::LearningStore *store)
{
    // Becomes null if the store is destroyed during a wait, which the raw pointer could not show.
    QPointer<learning::LearningStore> guard(store);
    co_await store->whenLoaded();
    if (!guard)
        co_return core::fail(AppendError::storeBlocked(tr("Notes can't be saved right now.")));
    if (store->writesAreBlocked()) {
        const QString text = store->persistenceErrorText();
        co_return core::fail(AppendError::storeBlocked(text.isEmpty() ? tr("Notes can't be saved right now.") : text));
    }
    const std::optional<learning::LernitLearningRecord> record = store->record(lernitID);
    const QString oldText = record ? record->typedNote : QString();
    // saveNote takes text and drawing together, so the present drawing is read here to be handed
    // back unchanged.
    const std::optional<QByteArray> drawing = record ? record->pencilDrawingData : std::nullopt;
    const QString newText = appendedNote(oldText, block);
    // Counts user-perceived characters of the whole new note, old text and separator included,
    // before anything is written.
    if (core::graphemeCount(newText) > maxNoteCharacters)
        co_return core::fail(AppendError::tooLong());
    if (lernit) {
        // Saved ahead of the note; if it fails, the note is not touched.
        const learning::LearningStore::MutationResult saved = co_await store->saveSnapshot(*lernit);
        if (!saved)
            co_return core::fail(AppendError::storeFailed(saved.error()));
        if (!guard)
            co_return core::fail(AppendError::storeBlocked(tr("Notes can't be saved right now.")));
    }
    const learning::LearningStore::MutationResult saved = co_await store->saveNote(lernitID, newText, drawing);
    if (!saved)
        co_return core::fail(AppendError::storeFailed(saved.error()));
    co_return Undo {lernitID, oldText, newText};
}

QCoro::Task<core::Result<bool, AppendError>> undo(Undo undo, learning::LearningStore *store)
{
    QPointer<learning::LearningStore> guard(store);
    co_await store->whenLoaded();
    if (!guard)
        co_return core::fail(AppendError::storeBlocked(tr("Notes can't be saved right now.")));
    const std::optional<learning::LernitLearningRecord> record = store->record(undo.lernitID);
    const QString current = record ? record->typedNote : QString();
    // Both sides are normalised first, so an "é" stored as one character or as a letter plus
    // accent compares equal. Any other difference means the note has changed since, and false
    // reports that nothing was undone, without an error.
    if (current.normalized(QString::NormalizationForm_C) != undo.appendedText.normalized(QString::NormalizationForm_C))
        co_return false;
    // Read now rather than kept in Undo, so handwriting added after the append is retained.
    const std::optional<QByteArray> drawing = record ? record->pencilDrawingData : std::nullopt;
    const learning::LearningStore::MutationResult saved
        = co_await store->saveNote(undo.lernitID, undo.previousText, drawing);
    if (!saved)
        co_return core::fail(AppendError::storeFailed(saved.error()));
    co_return true;
}

} // namespace notes::StudyNoteAppender
