// A whole file's bytes, read-only: mapped into memory where the system allows it (pages are
// read when touched and shared with the system's file cache, so nothing is copied up front),
// otherwise read into a buffer. Used for clips that play straight from their files.
//
// Lifetime: the bytes stay valid while the MappedFile lives; movable, not copyable.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace gt {

class MappedFile {
public:
    MappedFile() = default;
    // Empty (Ok() false) when the file cannot be opened or read.
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool Ok() const { return _data != nullptr; }
    const unsigned char* Data() const { return _data; }
    std::size_t Size() const { return _size; }

private:
    void Release();

    const unsigned char* _data = nullptr;
    std::size_t _size = 0;
    bool _mapped = false;
    std::vector<unsigned char> _buffer; // when mapping was not possible
};

} // namespace gt
