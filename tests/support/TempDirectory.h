#pragma once

#include <filesystem>

namespace qv::test {

// A fresh directory under the system temporary directory, removed with everything in it when
// the guard goes out of scope.
class TempDirectory
{
public:
    TempDirectory();
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }
    [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& child) const
    {
        return m_path / child;
    }

private:
    std::filesystem::path m_path;
};

} // namespace qv::test
