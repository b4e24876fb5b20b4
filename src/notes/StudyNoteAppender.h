#pragma once

// StudyNoteAppender: what the AI assistant produced, as typed-note text. It converts an answer's
// Markdown into the note dialect (formulas between dollar signs, no emphasis marks, readable
// citation markers), gives the note form of practice sets and flashcards, wraps text in a dated
// block between U+2500 rules, appends such a block to a Lernit's note through the learning store
// and takes the last append back.
//
// Limits: a note may hold at most 200,000 user-perceived characters after an append. Conversion is
// one pass of fixed expressions per line; an answer line of a megabyte converts in bounded time.
//
// Thread: GUI thread for append and undo (they await the learning store, which must outlive the
// task); the text functions are pure and run anywhere.

#include "catalogue/Lernit.h"
#include "core/Result.h"
#include "notes/AppendError.h"
#include "notes/Flashcards.h"
#include "notes/PracticeSet.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <optional>

namespace learning {
class LearningStore;
}

namespace notes::StudyNoteAppender {

inline constexpr qsizetype maxNoteCharacters = 200000;

// What one append changed, kept by the caller to offer an undo.
struct Undo
{
    qint64 lernitID = 0;
    QString previousText; // the whole note before, exactly (empty without a record)
    QString appendedText; // the whole note after: old text, separator and block

    bool operator==(const Undo &) const = default;
};

QString readableCitations(const QString &text);
QString noteText(const QString &markdown);
QString practiceNoteText(const PracticeSet &set);
QString flashcardText(const Flashcards::Card &card);
QString flashcardsNoteText(const QList<Flashcards::Card> &cards);

// The date in the locale's medium style without time ("Dec 16, 2026" in English).
QString mediumDate(const QDate &date);
QString makeBlock(const QString &title, const std::optional<QString> &source, const std::optional<QString> &model,
    const std::optional<QString> &connection, const QString &answerText, const QDateTime &date);

// The note a block turns `oldText` into (the block alone when the old note is blank).
QString appendedNote(const QString &oldText, const QString &block);

QCoro::Task<core::Result<Undo, AppendError>> append(
    QString block, qint64 lernitID, std::optional<catalogue::Lernit> lernit, learning::LearningStore *store);
// True when the old note was put back; false when the note has changed since the append.
QCoro::Task<core::Result<bool, AppendError>> undo(Undo undo, learning::LearningStore *store);

} // namespace notes::StudyNoteAppender
