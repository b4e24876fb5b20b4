#pragma once

// Folding for search: the catalogue's search texts and the learner's queries go through the same
// function, so matching is a plain substring test. Locale-independent (the "en_US_POSIX" rules):
// no Turkish dotless-i special case.

#include <QFlags>
#include <QString>
#include <QStringView>

namespace core {

enum class FoldOption {
    Case = 0x1,       // case folding (simple, per character)
    Diacritics = 0x2, // combining accents removed after canonical decomposition: "é" -> "e"
    Width = 0x4,      // full-width and half-width forms to their ordinary form: "Ａ" -> "A"
};
Q_DECLARE_FLAGS(FoldOptions, FoldOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(FoldOptions)

QString fold(QStringView text, FoldOptions options);

// Case, diacritics and width: the search text of catalogue records and queries.
inline QString foldForSearch(QStringView text)
{
    return fold(text, FoldOption::Case | FoldOption::Diacritics | FoldOption::Width);
}

// Trimmed of white space and line breaks, then folded for search (a query as typed).
QString foldedQuery(QStringView query);

} // namespace core
