// File bytes through mmap, with a plain read as the fallback.
#include "platform/MappedFile.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace gt {

MappedFile::MappedFile(const std::string& path) {
    // Only a regular file is read: opening a FIFO must not wait for a writer, and a
    // folder or a device in a file's place is no file (reading one used to throw).
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        return;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
        _data = static_cast<const unsigned char*>(p);
        _size = size;
        _mapped = true;
        close(fd);
        return;
    }
    // A file system that cannot map it: a plain read.
    _buffer.resize(size);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, _buffer.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    _buffer.resize(got);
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
