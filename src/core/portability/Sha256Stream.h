#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace qv::portability {

// SHA-256 over text fed in pieces, so a large backup is digested without holding it whole.
class Sha256Stream
{
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void update(std::string_view data);
    // The lowercase hexadecimal digest; the stream cannot be used afterwards. Empty when the
    // digest could not be computed.
    std::string finishHex();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
    bool m_failed = false;
};

} // namespace qv::portability
