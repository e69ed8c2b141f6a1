/*
 * Creates a uniquely named temporary directory and deletes it with its contents on destruction.
 */
#include "support/TempDirectory.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace qv::test {

TempDirectory::TempDirectory()
{
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, and the path is taken
    // from it afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    m_path = pattern;
}

TempDirectory::~TempDirectory()
{
    // With an error_code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace qv::test
