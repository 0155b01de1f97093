// One copy of the game at a time per prefs folder: an advisory lock on a file in
// the folder, which the system releases when the holder ends in any way, kill -9
// included, so a crashed copy never locks the player out.
#pragma once
#include <optional>
#include <string>

namespace gt {

class PrefsFolderLock {
public:
    static constexpr const char* FileName = "prefs.lock";

    // Why a lock was not taken.
    enum class Refusal {
        Busy,        // another process holds it
        Unavailable, // the lock file cannot be made or locked (a read-only folder, ...)
    };

    // Takes the lock on `<directory>/prefs.lock` (made when missing). Nothing when
    // another process holds it or the file cannot be made; `error` then says which,
    // naming the holder's process id when it is known, and `refusal` tells them apart.
    static std::optional<PrefsFolderLock> Acquire(const std::string& directory, std::string* error,
                                                  Refusal* refusal = nullptr);

    PrefsFolderLock(PrefsFolderLock&& other) noexcept;
    PrefsFolderLock& operator=(PrefsFolderLock&& other) noexcept;
    PrefsFolderLock(const PrefsFolderLock&) = delete;
    PrefsFolderLock& operator=(const PrefsFolderLock&) = delete;
    ~PrefsFolderLock();

private:
    explicit PrefsFolderLock(int fd) : _fd(fd) {}
    int _fd = -1;
};

} // namespace gt
