/*
 * Computes a SHA-256 digest piece by piece with OpenSSL: addData() feeds bytes in order and
 * result() closes the digest once. A failed step is remembered, and result() then returns an empty
 * array.
 */
#include "Sha256.h"

#include <openssl/evp.h>

namespace core {

struct Sha256::State
{
    EVP_MD_CTX *context = nullptr;
    bool failed = false;
    bool finished = false;
};

Sha256::Sha256() : m_state(std::make_unique<State>())
{
    m_state->context = EVP_MD_CTX_new();
    // The null test comes first so that initialisation never runs without a context.
    m_state->failed = !m_state->context || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1;
}

Sha256::~Sha256()
{
    EVP_MD_CTX_free(m_state->context);
}

void Sha256::addData(QByteArrayView bytes)
{
    if (m_state->failed || m_state->finished || bytes.isEmpty())
        return;
    if (EVP_DigestUpdate(m_state->context, bytes.data(), size_t(bytes.size())) != 1)
        m_state->failed = true;
}

QByteArray Sha256::result()
{
    if (m_state->failed || m_state->finished)
        return {};
    // Set before finalising, so later addData() calls are ignored and a second result() is empty.
    m_state->finished = true;
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(m_state->context, reinterpret_cast<unsigned char *>(digest.data()), &length) != 1)
        return {};
    // The buffer fits OpenSSL's largest digest; SHA-256 fills 32 bytes of it.
    digest.truncate(qsizetype(length));
    return digest;
}

QByteArray Sha256::hash(QByteArrayView bytes)
{
    Sha256 digest;
    digest.addData(bytes);
    return digest.result();
}

} // namespace core
