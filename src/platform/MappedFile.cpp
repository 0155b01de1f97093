// File bytes through mmap, with a plain read as the fallback.
#include "platform/MappedFile.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <utility>

namespace gt {

MappedFile::MappedFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_size > 0) {
            void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                _data = static_cast<const unsigned char*>(p);
                _size = static_cast<std::size_t>(st.st_size);
                _mapped = true;
            }
        }
        close(fd);
        if (_mapped) return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return;
    _buffer.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (_buffer.empty()) return;
    _data = _buffer.data();
    _size = _buffer.size();
}

MappedFile::~MappedFile() {
    Release();
}

MappedFile::MappedFile(MappedFile&& other) noexcept {
    *this = std::move(other);
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
    if (this == &other) return *this;
    Release();
    _mapped = std::exchange(other._mapped, false);
    _size = std::exchange(other._size, 0);
    _buffer = std::move(other._buffer);
    _data = _mapped ? std::exchange(other._data, nullptr) : (_buffer.empty() ? nullptr : _buffer.data());
    other._data = nullptr;
    return *this;
}

void MappedFile::Release() {
    if (_mapped && _data) munmap(const_cast<unsigned char*>(_data), _size);
    _data = nullptr;
    _size = 0;
    _mapped = false;
    _buffer.clear();
}

} // namespace gt
