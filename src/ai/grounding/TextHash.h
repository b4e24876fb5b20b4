#pragma once

// The hash a source chunk keeps beside its text: the first 16 bytes of the SHA-256 of the text's
// UTF-8 bytes as 32 lower-case hexadecimal digits. The text is hashed as it is (not normalised), so
// the hash names the exact bytes that were sent.
// Thread: pure function, any thread.

#include <QString>

namespace ai::grounding {

QString textHash(const QString &text);

} // namespace ai::grounding
