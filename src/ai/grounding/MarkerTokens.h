#pragma once

// The tokens of one citation marker: its token list (the expression's first capture) split at
// commas, empty pieces dropped, each trimmed of blanks only (Unicode space separators and the tab),
// so a token after a line break keeps the break and names no source.
// Thread: pure functions, any thread. The views point into the given text.

#include <QStringView>

namespace ai::grounding {

bool isBlank(QChar c) noexcept;
QStringView trimBlanks(QStringView text) noexcept;

// Calls `use` with each token of `tokenList` in order, without building a list.
template <typename Use> void forEachMarkerToken(QStringView tokenList, Use &&use)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i <= tokenList.size(); ++i) {
        if (i == tokenList.size() || tokenList[i] == u',') {
            if (i > start)
                use(trimBlanks(tokenList.mid(start, i - start)));
            start = i + 1;
        }
    }
}

} // namespace ai::grounding
