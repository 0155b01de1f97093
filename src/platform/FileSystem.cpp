// The real file system behind gt::FileSystem, the guarded read of a regular file
// and the atomic replacement of a file.
#include "platform/FileSystem.hpp"

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace gt {
namespace {

// Forwards the interface to POSIX calls and builds on it a size-limited read and an atomic write.
// Both take the file system as a parameter, so a substitute can make any step fail, while
// CanWriteFile asks the system directly. Failures travel as -1 with the cause in errno, which has
// to be turned into text or saved before a cleanup call can overwrite it.
class RealFileSystem final : public FileSystem {
public:
    int Open(const std::string& path, int flags, mode_t mode) override {
        return ::open(path.c_str(), flags, mode);
    }
    ssize_t Read(int fd, void* buffer, std::size_t size) override { return ::read(fd, buffer, size); }
    ssize_t Write(int fd, const void* data, std::size_t size) override { return ::write(fd, data, size); }
    int Fsync(int fd) override { return ::fsync(fd); }
    int Fstat(int fd, struct stat* st) override { return ::fstat(fd, st); }
    int Close(int fd) override { return ::close(fd); }
    int Rename(const std::string& from, const std::string& to) override {
        return ::rename(from.c_str(), to.c_str());
    }
    int RenameNoReplace(const std::string& from, const std::string& to) override {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
        // Only a kernel or file system that does not know the flag goes on to the fallback; a real
        // refusal such as EEXIST is returned with errno intact.
        if (errno != EINVAL && errno != ENOSYS) return -1;
        // A file system without the flag: a hard link refuses to replace, too.
        if (::link(from.c_str(), to.c_str()) != 0) return -1;
        return ::unlink(from.c_str());
    }
    int Unlink(const std::string& path) override { return ::unlink(path.c_str()); }
    std::vector<std::string> List(const std::string& dir) override {
        std::vector<std::string> names;
        // An empty name means the current folder, which is what the parent of a bare file name
        // comes out as.
        DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
        if (!d) return names;
        while (const dirent* e = ::readdir(d)) {
            const std::string_view n = e->d_name;
            if (n != "." && n != "..") names.emplace_back(n);
        }
        ::closedir(d);
        return names;
    }
};

std::string Describe(int err) {
    return std::strerror(err);
}

// A name that no other writer of the same file uses: this process, a counter and
// a random tag (processes of other machines or containers may share the folder).
std::string TemporaryName(const std::string& path) {
    static const unsigned tag = std::random_device{}();
    static std::atomic<unsigned> counter{0};
    // With process 123, a first call and a tag of 42, "save" becomes "save.tmp-123-0-0000002a".
    // The atomic counter keeps threads of one process apart.
    return fmt::format("{}{}-{}-{:08x}", TemporaryPrefix(path), ::getpid(), counter.fetch_add(1), tag);
}

} // namespace

FileSystem& FileSystem::Real() {
    // Built on first use and kept until the program ends; it holds no state, so callers can share
    // it.
    static RealFileSystem fs;
    return fs;
}

// The tests look only at the type bits, so a full st_mode with its permissions can be passed. The
// views point at literals and stay valid.
std::string_view FileKindName(mode_t mode) {
    if (S_ISREG(mode)) return "a file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string TemporaryPrefix(const std::string& path) {
    // The suffix follows the whole path, so the temporary file lies in the target's own folder; a
    // rename across file systems would fail.
    return path + ".tmp-";
}

// Opens first and examines the descriptor, not the path, so the file that was checked is the file
// that is read even if the name is replaced in between.
FileRead ReadRegularFile(FileSystem& fs, const std::string& path, std::size_t maxBytes) {
    FileRead r;
    // O_NONBLOCK: opening a FIFO without a writer must not wait; O_NOCTTY: a terminal stays ours.
    const int fd = fs.Open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) {
        const int err = errno;
        // Kept apart from other failures so a caller can tell an absent file from one that is
        // there but cannot be opened.
        if (err == ENOENT) {
            r.status = FileRead::Status::Missing;
            r.problem = "does not exist";
        } else {
            r.status = FileRead::Status::Unreadable;
            r.problem = fmt::format("cannot be opened ({})", Describe(err));
        }
        return r;
    }
    struct stat st {};
    if (fs.Fstat(fd, &st) != 0) {
        r.status = FileRead::Status::Unreadable;
        r.problem = fmt::format("cannot be examined ({})", Describe(errno));
        fs.Close(fd);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.status = FileRead::Status::NotRegular;
        r.problem = fmt::format("is {}, not a regular file", FileKindName(st.st_mode));
        fs.Close(fd);
        return r;
    }
    // Refuses before reading anything. The limit itself is allowed: with maxBytes 100, a file of
    // 100 bytes passes and one of 101 does not.
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        r.status = FileRead::Status::TooLarge;
        r.problem = fmt::format("is {} bytes, more than the {} a file of this kind may be",
                                static_cast<long long>(st.st_size), maxBytes);
        fs.Close(fd);
        return r;
    }
    // The size only saves reallocations; the loop below reads until end of file, whatever the size
    // was.
    r.text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        const ssize_t n = fs.Read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the call before any data arrived, so the read is simply
            // repeated.
            if (errno == EINTR) continue;
            r.status = FileRead::Status::Unreadable;
            r.problem = fmt::format("cannot be read ({})", Describe(errno));
            r.text.clear();
            fs.Close(fd);
            return r;
        }
        if (n == 0) break;
        // The file may have grown since it was examined. Checking before the append keeps the text
        // within the limit: with 20000 allowed and 16384 held, a further 4000 bytes are refused
        // and the partial text is dropped.
        if (r.text.size() + static_cast<std::size_t>(n) > maxBytes) {
            r.status = FileRead::Status::TooLarge;
            r.problem = fmt::format("grew past the {} bytes a file of this kind may be", maxBytes);
            r.text.clear();
            fs.Close(fd);
            return r;
        }
        r.text.append(buffer, static_cast<std::size_t>(n));
    }
    fs.Close(fd);
    r.status = FileRead::Status::Ok;
    return r;
}

bool WriteFileAtomically(FileSystem& fs, const std::string& path, std::string_view text, std::string* error,
                         FileAccess access) {
    const auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    std::string temp;
    int fd = -1;
    // Only a name that is already taken earns another try, with a fresh counter value, up to eight
    // times; other errors would just repeat.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = TemporaryName(path);
        // A new file every time (O_EXCL), so it has exactly this mode from the start.
        fd = fs.Open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     access == FileAccess::OwnerOnly ? 0600 : 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return fail(fmt::format("cannot create {} ({})", temp, Describe(errno)));

    // For failures while the temporary file is still open. The message is formatted by the caller
    // before this runs, so Close and Unlink cannot change the errno it reports.
    const auto abandon = [&](std::string why) {
        fs.Close(fd);
        fs.Unlink(temp);
        return fail(std::move(why));
    };
    const char* p = text.data();
    std::size_t left = text.size();
    // Short writes continue where they stopped: if 6 of 10 bytes are taken, p moves on by 6 and 4
    // are left. Empty text skips the loop and yields an empty file.
    while (left > 0) {
        const ssize_t n = fs.Write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing and reports no error is a full disk by another name.
            const int err = n == 0 ? ENOSPC : errno;
            return abandon(fmt::format("cannot write {} ({})", temp, Describe(err)));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The data must be on the disk before the rename makes it the file.
    if (fs.Fsync(fd) != 0) return abandon(fmt::format("cannot sync {} ({})", temp, Describe(errno)));
    // Close can still report a write error, so it is checked before the rename. It does not go
    // through abandon, which would close the descriptor a second time.
    if (fs.Close(fd) != 0) {
        const int err = errno;
        fs.Unlink(temp);
        return fail(fmt::format("cannot close {} ({})", temp, Describe(err)));
    }
    if (fs.Rename(temp, path) != 0) {
        const int err = errno;
        fs.Unlink(temp);
        return fail(fmt::format("cannot replace {} ({})", path, Describe(err)));
    }
    // The rename itself must reach the disk too, or a power cut could bring the old file back.
    const std::string dir = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent part, so the current folder is synced instead. Reading access
    // is enough to sync a folder.
    const int dfd = fs.Open(dir.empty() ? "." : dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dfd < 0) return fail(fmt::format("cannot open the folder {} to sync it ({})", dir, Describe(errno)));
    const bool synced = fs.Fsync(dfd) == 0;
    // Saved before Close can overwrite it; it means something only when the sync failed.
    const int err = errno;
    fs.Close(dfd);
    if (!synced) return fail(fmt::format("cannot sync the folder {} ({})", dir, Describe(err)));
    return true;
}

bool CanWriteFile(const std::string& path, std::string* problem) {
    const auto fail = [&](std::string why) {
        if (problem) *problem = std::move(why);
        return false;
    };
    if (path.empty()) return fail("the file name is empty");
    struct stat st {};
    // Follows symbolic links, so a link to a regular file is judged by its target.
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return fail(fmt::format("it is {}, not a file", FileKindName(st.st_mode)));
        // Without O_TRUNC the contents stay as they are; opening alone shows whether writing is
        // permitted.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return fail(Describe(errno));
        ::close(fd);
        return true;
    }
    // Only an absent file leads on to the trial creation; other errors, such as a folder that may
    // not be searched, are reported as they are.
    if (errno != ENOENT) return fail(Describe(errno));
    // O_EXCL makes sure this call created the file, so the unlink at the end does not remove one
    // that another program made after the stat.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int err = errno;
        const std::string dir = std::filesystem::path(path).parent_path().string();
        // With O_CREAT, ENOENT points at the folder and not the file: for "shots/a.png" the
        // message names "shots".
        if (err == ENOENT) return fail(fmt::format("the folder {} does not exist", dir.empty() ? "." : dir));
        return fail(Describe(err));
    }
    ::close(fd);
    ::unlink(path.c_str());
    return true;
}

} // namespace gt
