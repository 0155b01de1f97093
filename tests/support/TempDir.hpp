// A folder of a test's own under the system's temporary folder, made with a
// unique name (mkdtemp) so that tests running at the same time, in one run or
// in two builds side by side, never share one; removed with what it holds.
#pragma once

#include <filesystem>
#include <string_view>

namespace gt::test {

class TempDir {
public:
    explicit TempDir(std::string_view prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return _path / name; }

private:
    std::filesystem::path _path;
};

} // namespace gt::test
