#pragma once

// Why the platform refused content, worked out from the code and the message of a refusal.
// Thread: pure functions.

#include <QString>

#include <optional>

namespace account {

enum class AccessDenialReason {
    notEnrolled,
    purchaseRequired,
    expired,
    removed,
    regionRestricted,
    accountRestricted,
    other,
};

// A known code decides; otherwise a few words of the message do; otherwise `other`.
AccessDenialReason classifyAccessDenial(const std::optional<QString> &code, const std::optional<QString> &message);

// The user-facing text of a refusal: the server's message (or the reason's headline), followed by
// the reason's hint where it has one. Message and code are trimmed; empty counts as absent.
QString accessDenialText(const std::optional<QString> &message, const std::optional<QString> &code);

} // namespace account
