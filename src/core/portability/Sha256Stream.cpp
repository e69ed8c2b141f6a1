/*
 * Feeds text to an OpenSSL digest piece by piece, with one failure flag that the constructor,
 * update and finishHex share, so that an early error surfaces as an empty digest at the end.
 */
#include "portability/Sha256Stream.h"

#include "platform/Crypto.h"

#include <openssl/evp.h>

namespace qv::portability {

struct Sha256Stream::Context
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
};

Sha256Stream::Sha256Stream()
    : m_context(std::make_unique<Context>())
{
    m_failed = m_context->context == nullptr
               || EVP_DigestInit_ex(m_context->context, EVP_sha256(), nullptr) != 1;
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::update(std::string_view data)
{
    if (m_failed || data.empty())
        return;
    if (EVP_DigestUpdate(m_context->context, data.data(), data.size()) != 1)
        m_failed = true;
}

std::string Sha256Stream::finishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (m_failed || EVP_DigestFinal_ex(m_context->context, digest, &length) != 1 || length != 32)
        return {};
    // Marks the stream as spent: later updates do nothing and a second call returns an empty
    // string.
    m_failed = true;
    return platform::toHex(digest, length);
}

} // namespace qv::portability
