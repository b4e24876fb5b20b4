/*
 * Masks in two passes: known secrets are replaced by exact match first, then the result is cut
 * into runs of token characters and each run is kept or masked by its shape.
 */
#include "SecretMask.h"

namespace account {

namespace {

constexpr qsizetype minimumTokenLength = 20;
// Shorter secrets are skipped, as replacing them could blot out parts of ordinary words.
constexpr qsizetype minimumKnownSecretLength = 8;
const QString mask = QStringLiteral("\u2026");

bool isTokenCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'-' || u == u'_'
        || u == u'.' || u == u'~' || u == u'+' || u == u'=';
}

bool looksLikeToken(QStringView run)
{
    if (run.size() < minimumTokenLength)
        return false;
    bool letter = false;
    bool digit = false;
    for (const QChar c : run) {
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
    }
    return letter && digit;
}

} // namespace

QString maskSecrets(const QString &text, const QStringList &knownSecrets)
{
    QString result = text;
    // This goes first because a secret may hold characters such as a slash, which would split it
    // into runs too short to be recognised.
    for (const QString &secret : knownSecrets) {
        if (secret.size() >= minimumKnownSecretLength)
            result.replace(secret, mask);
    }

    QString out;
    out.reserve(result.size());
    qsizetype i = 0;
    while (i < result.size()) {
        if (!isTokenCharacter(result.at(i))) {
            out += result.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < result.size() && isTokenCharacter(result.at(end)))
            ++end;
        const QStringView run = QStringView(result).mid(i, end - i);
        if (looksLikeToken(run))
            out += mask;
        else
            out += run;
        i = end;
    }
    return out;
}

} // namespace account
