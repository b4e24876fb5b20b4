#pragma once

// Citation markers of AI answers: a square-bracketed, comma-separated list of page ("p3"), page
// range ("p5-7", "p5–p7"), "note", code ("code2"), chunk ("c4") and time ("t1:05") tokens.
// readableCitations rewrites every marker of a text in place into a parenthesised label list
// ("[p3, p5-7, note]" becomes "(p. 3; pp. 5–7; your note)"); everything else is kept.
//
// Thread: any. Pure functions; the compiled expression is built once and only read afterwards.
// Never fails: a page number too long to read as an integer leaves its token as written.

#include <QRegularExpression>
#include <QString>

#include <optional>
#include <utility>

namespace citations {

// The one shared marker expression; capture group 1 holds the token list.
const QRegularExpression &markerExpression();

// The pages of a page token, smaller first: "p7-5" gives (5, 7), "p5" gives (5, 5); none unless the
// token starts with "p" and its first number reads as a decimal integer.
std::optional<std::pair<qint64, qint64>> parsePageToken(QStringView token);

// The localised label of the "note" token.
QString yourNoteLabel();

QString readableCitations(const QString &text);

} // namespace citations
