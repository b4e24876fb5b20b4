#pragma once

// The formula scanning rule of note text: every pair of "$" or "$$" delimits a formula, scanned
// one user-perceived character at a time; there is no escape and no currency rule ("\$" is a
// backslash and an opener). An unmatched "$" is text, and after an unmatched "$$" the second "$" is
// tried again as an inline opener. Offsets are UTF-16 code units.
//
// Thread: any. Pure functions, linear in the length of the text.

#include <QList>
#include <QString>

#include <optional>

namespace rendering::MathTypesetter {

struct NoteFormula
{
    qsizetype start = 0; // the opening "$"
    qsizetype end = 0; // after the closing delimiter
    qsizetype contentStart = 0;
    qsizetype contentEnd = 0;
    bool display = false;

    qsizetype length() const { return end - start; }
};

// The position of the closing delimiter for a formula whose content starts at `contentStart`
// (a UTF-16 offset at a character boundary), or none.
std::optional<qsizetype> closingDelimiter(const QString &text, qsizetype contentStart, int delimiterLength);

QList<NoteFormula> scanNoteFormulas(const QString &text);

bool containsFormula(const QString &text);

} // namespace rendering::MathTypesetter
