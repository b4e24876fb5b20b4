#pragma once

// Sha256: the SHA-256 digest of bytes given in any number of pieces, through OpenSSL's EVP digest
// (its assembler paths hash large files about as fast as sha256sum; QCryptographicHash is up to
// twice as slow there). Thread: any, one object per thread. result() ends the digest: data added
// after it is not counted.

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace core {

class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(QByteArrayView bytes);
    // The 32-byte digest; empty when the digest could not be made (the library ran out of memory).
    QByteArray result();

    static QByteArray hash(QByteArrayView bytes);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace core
