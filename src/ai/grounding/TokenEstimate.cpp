#include "ai/grounding/TokenEstimate.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace ai::grounding {

int estimateTokens(QStringView text) noexcept
{
    qsizetype cjk = 0;
    qsizetype other = 0;
    const qsizetype size = text.size();
    const char16_t *units = text.utf16();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        // Everything below the kana block is other; this keeps Latin text to one comparison.
        if (unit < 0x3040) {
            ++other;
            continue;
        }
        char32_t scalar = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            scalar = QChar::surrogateToUcs4(unit, units[i + 1]);
            ++i;
        }
        if (isCjkScalar(scalar))
            ++cjk;
        else
            ++other;
    }
    // Two statements, so that no compiler fuses the products into one rounding.
    const double cjkWeight = 1.6 * double(cjk);
    const double otherWeight = 0.25 * double(other);
    const double estimate = std::ceil(cjkWeight + otherWeight);
    if (estimate >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(estimate);
}

QString formatTokenEstimate(qint64 tokens)
{
    if (tokens <= 999)
        return QStringLiteral("\u2248 ") + QString::number(tokens);
    // std::to_chars converts as printf does in the "C" locale (the binary value rounded to the
    // nearest tenth, an exact half to even) and never reads the process locale, which Qt sets
    // from the environment.
    std::array<char, 64> digits {};
    const auto [end, error] = std::to_chars(
        digits.data(), digits.data() + digits.size(), double(tokens) / 1000.0, std::chars_format::fixed, 1);
    if (error != std::errc())
        return QStringLiteral("\u2248 ") + QString::number(tokens);
    return QStringLiteral("\u2248 ") + QString::fromLatin1(digits.data(), end - digits.data()) + u'k';
}

} // namespace ai::grounding
