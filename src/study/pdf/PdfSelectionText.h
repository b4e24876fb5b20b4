#pragma once

// The text of a PDF selection as the learner means it. The PDF text layer marks a hyphen that
// breaks a word at a line end with U+FFFE and ends lines with "\r\n": the broken word is joined,
// other line ends become "\n", and the result is trimmed and cut to at most `maxCharacters`
// user-perceived characters (4,000 for the study viewer's selection). Pure function, any thread.

#include <QString>

namespace study {

inline constexpr int maxSelectionCharacters = 4000;

QString cleanedSelectionText(const QString &raw, int maxCharacters = maxSelectionCharacters);

} // namespace study
