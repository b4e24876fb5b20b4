/*
 * Reduces the comparison of optionals and lists to the one for two strings, which tries plain
 * equality first and builds NFC copies of both sides when that fails.
 */
#include "CanonicalText.h"

#include <QHashFunctions>

namespace ai::grounding {

bool canonicallyEqual(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // Normalising is the slow part; most unequal texts already differ once both are NFC.
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // Past this check either both sides hold a text or neither does, so testing a alone guards
    // both dereferences below.
    if (a.has_value() != b.has_value())
        return false;
    return !a || canonicallyEqual(*a, *b);
}

bool canonicallyEqual(const QList<QString> &a, const QList<QString> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!canonicallyEqual(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

size_t canonicalHash(const QString &text, size_t seed) noexcept
{
    return qHash(text.normalized(QString::NormalizationForm_C), seed);
}

} // namespace ai::grounding
