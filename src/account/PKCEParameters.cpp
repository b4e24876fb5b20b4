/*
 * Draws random bytes and derives the texts of one sign-in attempt from them; create uses no
 * randomness of its own, so equal input gives equal values.
 */
#include "PKCEParameters.h"

#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>

#include <cstring>

namespace account {

core::Result<QByteArray, VarnelAuthenticationError> randomBytes(qsizetype count)
{
    if (count < 0)
        return core::fail(VarnelAuthenticationError::invalidAuthorizationResponse());
    if (count == 0)
        return QByteArray();
    // QRandomGenerator::system() reads the kernel's CSPRNG (getrandom) and aborts rather than
    // hand out weak bytes, so there is no failure to report beyond a bad count.
    QByteArray bytes(count, Qt::Uninitialized);
    // Rounded up to whole 32-bit words: 33 bytes need 9 words, and the last 3 of their 36 bytes
    // are not copied.
    const qsizetype words = (count + 3) / 4;
    QList<quint32> buffer(words);
    QRandomGenerator::system()->fillRange(buffer.data(), words);
    std::memcpy(bytes.data(), buffer.constData(), size_t(count));
    return bytes;
}

QString base64UrlUnpadded(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString PKCEParameters::challengeFor(const QString &verifier)
{
    // The hash covers the base64url text, not the raw bytes, because the text is what the server
    // receives and hashes for comparison.
    return base64UrlUnpadded(QCryptographicHash::hash(verifier.toUtf8(), QCryptographicHash::Sha256));
}

core::Result<PKCEParameters, VarnelAuthenticationError> PKCEParameters::create(
    const QByteArray &verifierBytes, const QByteArray &stateBytes)
{
    // 32 bytes encode to 43 characters, the shortest verifier RFC 7636 allows; 16 bytes encode to
    // 22.
    if (verifierBytes.size() < 32 || stateBytes.size() < 16)
        return core::fail(VarnelAuthenticationError::invalidAuthorizationResponse());
    PKCEParameters p;
    p.verifier = base64UrlUnpadded(verifierBytes);
    p.challenge = challengeFor(p.verifier);
    p.state = base64UrlUnpadded(stateBytes);
    return p;
}

} // namespace account
