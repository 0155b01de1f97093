// The few file-system calls the player's store and the screenshots make, behind a
// small interface so that tests can make any one of them fail the way a full or
// failing disk does; and the two careful operations built on them: reading a file
// that must be a regular file, and replacing a file atomically.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace gt {

// Who may read a file the game writes: everyone (the usual 0644) or only its owner
// (0600, for credentials).
enum class FileAccess { Shared, OwnerOnly };

// POSIX meaning throughout: -1 (and errno) on failure.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
    virtual ssize_t Read(int fd, void* buffer, std::size_t size) = 0;
    virtual ssize_t Write(int fd, const void* data, std::size_t size) = 0;
    virtual int Fsync(int fd) = 0;
    virtual int Fstat(int fd, struct stat* st) = 0;
    virtual int Close(int fd) = 0;
    // Replaces `to` if it exists.
    virtual int Rename(const std::string& from, const std::string& to) = 0;
    // Fails with EEXIST instead of replacing `to`.
    virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
    virtual int Unlink(const std::string& path) = 0;
    // Names of the entries of `dir` (without "." and ".."); empty when it cannot be read.
    virtual std::vector<std::string> List(const std::string& dir) = 0;

    // The machine's own file system.
    static FileSystem& Real();
};

// What reading a file that has to be a regular file found.
struct FileRead {
    enum class Status {
        Ok,         // `text` holds the whole file
        Missing,    // no such file
        NotRegular, // a folder, FIFO, device or socket: never opened for reading
        Unreadable, // exists but could not be read (permissions, I/O error)
        TooLarge,   // larger than the caller's limit
    };
    Status status = Status::Missing;
    std::string text;
    std::string problem; // for the log line: "is a FIFO", "cannot be read (Permission denied)"
};

// Never blocks on a FIFO and never reads a device: the file is opened without
// waiting and checked before a byte is read.
FileRead ReadRegularFile(FileSystem& fs, const std::string& path, std::size_t maxBytes = 64u << 20);

// "a FIFO", "a folder", ...: what a stat mode describes, for log lines.
std::string_view FileKindName(mode_t mode);

// Replaces `path` with `text` so that a crash or power cut at any moment leaves
// either the old file or the new one, whole: a temporary file with a name no
// other writer uses, write (short writes continued), fsync, rename over `path`,
// fsync of the folder. False on any failure, with `error` naming the step; the
// temporary file is removed again and `path` is untouched unless the rename
// happened (then only the folder's sync failed and the new file is in place).
bool WriteFileAtomically(FileSystem& fs, const std::string& path, std::string_view text,
                         std::string* error = nullptr, FileAccess access = FileAccess::Shared);

// Whether a file could be written at `path` now, found out without changing
// anything: an existing regular file must open for writing (it is not
// truncated); a new one is created and removed again. A folder, a device, an
// empty path or a missing parent folder are refused; `problem` says which.
bool CanWriteFile(const std::string& path, std::string* problem);

// "<path>.tmp-": temporary files of WriteFileAtomically start with this name.
std::string TemporaryPrefix(const std::string& path);

} // namespace gt
