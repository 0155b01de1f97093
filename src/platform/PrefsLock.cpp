// The prefs folder's lock: flock on a small file that also names the holder.
#include "platform/PrefsLock.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace gt {

std::optional<PrefsFolderLock> PrefsFolderLock::Acquire(const std::string& directory, std::string* error,
                                                        Refusal* refusal) {
    const auto fail = [&](std::string why,
                          Refusal kind = Refusal::Unavailable) -> std::optional<PrefsFolderLock> {
        if (error) *error = std::move(why);
        if (refusal) *refusal = kind;
        return std::nullopt;
    };
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    const std::string path = (std::filesystem::path(directory) / FileName).string();
    // O_CLOEXEC: a program started by the game must not hold the lock after the game ends.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail(fmt::format("cannot open the lock file {} ({})", path, std::strerror(errno)));
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        char pid[32] = {};
        const ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
        ::close(fd);
        if (err != EWOULDBLOCK) return fail(fmt::format("cannot lock {} ({})", path, std::strerror(err)));
        std::string holder(pid, n > 0 ? static_cast<std::size_t>(n) : 0);
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0'))
            holder.pop_back();
        return fail(fmt::format("another copy of the game{} is using {}",
                                holder.empty() ? "" : " (process " + holder + ")", directory),
                    Refusal::Busy);
    }
    // Who holds it, for the message of a second copy; the lock itself is what counts.
    const std::string me = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, me.data(), me.size(), 0);
    return PrefsFolderLock(fd);
}

PrefsFolderLock::PrefsFolderLock(PrefsFolderLock&& other) noexcept : _fd(other._fd) {
    other._fd = -1;
}

PrefsFolderLock& PrefsFolderLock::operator=(PrefsFolderLock&& other) noexcept {
    if (this != &other) {
        if (_fd >= 0) ::close(_fd);
        _fd = other._fd;
        other._fd = -1;
    }
    return *this;
}

PrefsFolderLock::~PrefsFolderLock() {
    // Closing the only descriptor releases the lock; the file stays for the next copy.
    if (_fd >= 0) ::close(_fd);
}

} // namespace gt
