#pragma once

// The one rough token count behind every budget and every token figure a provider does not
// report, and the short form in which such a count is shown to the learner.
// Thread: any. Pure functions, no state, no allocation while counting; nothing to cancel.

#include <QString>
#include <QStringView>

namespace ai::grounding {

// True for a scalar of the Chinese, Japanese and Korean blocks that weigh 1.6 tokens (kana,
// Hangul syllables, the unified ideographs up to extension B and the compatibility ideographs).
// CJK punctuation, Bopomofo, Jamo and full-width forms are not among them.
[[nodiscard]] constexpr bool isCjkScalar(char32_t scalar) noexcept
{
    return (scalar >= 0x3040 && scalar <= 0x30FF) || (scalar >= 0x3400 && scalar <= 0x4DBF)
        || (scalar >= 0x4E00 && scalar <= 0x9FFF) || (scalar >= 0xAC00 && scalar <= 0xD7AF)
        || (scalar >= 0xF900 && scalar <= 0xFAFF) || (scalar >= 0x20000 && scalar <= 0x2A6DF);
}

// ⌈1.6 per CJK scalar + 0.25 per other scalar⌉; 0 for the empty text. Counts Unicode scalars
// (a lone surrogate counts as one other scalar). Saturates at the largest int.
[[nodiscard]] int estimateTokens(QStringView text) noexcept;

// "≈ 812", or above 999 "≈ 1.2k" (one decimal, rounded as the C library's "%.1f" does, a full
// stop whatever the locale); thousands are the largest unit.
[[nodiscard]] QString formatTokenEstimate(qint64 tokens);

} // namespace ai::grounding
