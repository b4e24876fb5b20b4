#pragma once

// Masking of secrets in texts that reach the learner. Server messages are shown as they come, but
// a server may echo a code, a token or a JWT back in its error text; such strings are replaced by
// "…" before the text is shown.
//
// Token-shaped: a run of 20 or more characters of [A-Za-z0-9-_.~+=] that holds both a letter and
// a digit (opaque tokens, base64 and base64url values, JWTs with their dots). Ordinary words and
// sentences never qualify; a long identifier mixing letters and digits is masked on purpose.
// Thread: pure functions.

#include <QString>
#include <QStringList>

namespace account {

// Replaces every token-shaped run, and every occurrence of each given secret of 8 or more
// characters, with "…".
QString maskSecrets(const QString &text, const QStringList &knownSecrets = {});

} // namespace account
