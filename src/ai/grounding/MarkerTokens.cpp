/*
 * Strips tabs and Unicode space separators from both ends of a view without copying; text made of
 * blanks alone gives an empty view.
 */
#include "ai/grounding/MarkerTokens.h"

namespace ai::grounding {

bool isBlank(QChar c) noexcept
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimBlanks(QStringView text) noexcept
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace ai::grounding
