#pragma once

// Text comparison for the source-pack values: two texts are the same when they are canonically
// equivalent Unicode (equal after NFC), so a page text typed as "e" + U+0301 matches one stored as
// U+00E9. Hashing goes through the NFC form so that equal texts always hash alike.
// Thread: pure functions, any thread.

#include <QList>
#include <QString>

#include <optional>

namespace ai::grounding {

bool canonicallyEqual(const QString &a, const QString &b);
bool canonicallyEqual(const std::optional<QString> &a, const std::optional<QString> &b);
bool canonicallyEqual(const QList<QString> &a, const QList<QString> &b);

size_t canonicalHash(const QString &text, size_t seed = 0) noexcept;

} // namespace ai::grounding
