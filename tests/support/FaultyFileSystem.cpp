// The failing test file system: counts the steps of the armed kind and strikes.
#include "support/FaultyFileSystem.hpp"

#include <cerrno>
#include <fcntl.h>

namespace gt::test {

// Forwards file calls to the real file system, after Strike has decided whether the call should
// fail instead. Inject arms one fault and restarts the count, and calls of the armed step then
// advance it. Open remembers each descriptor's path and whether it is a folder, so later calls on
// that descriptor can name their path and Fsync can tell the two kinds apart.
const char* FsStepName(FsStep step) {
    switch (step) {
    case FsStep::OpenFile:
        return "open";
    case FsStep::Read:
        return "read";
    case FsStep::Write:
        return "write";
    case FsStep::Fsync:
        return "fsync";
    case FsStep::Close:
        return "close";
    case FsStep::Rename:
        return "rename";
    case FsStep::OpenFolder:
        return "open folder";
    case FsStep::FsyncFolder:
        return "fsync folder";
    case FsStep::Unlink:
        return "unlink";
    }
    return "?";
}

// Arming again forgets the earlier count and strike. Clear leaves the strike flag alone, so Struck
// still answers after it.
void FaultyFileSystem::Inject(Fault fault) {
    _fault = fault;
    _seen = 0;
    _struck = false;
}

// The hook runs before the fault is looked at, so a fault it injects already counts this call.
// With nth 2 and no repeat, call 1 passes, call 2 fails and call 3 passes. With partial, call 2 is
// only marked short and returns false, so the caller still does the real write.
bool FaultyFileSystem::Strike(FsStep step, const std::string& path, bool* partial) {
    if (beforeStep) beforeStep(step, path);
    if (!_fault || _fault->step != step) return false;
    const Fault& f = *_fault;
    ++_seen;
    if (_seen < f.nth) return false;
    if (_seen == f.nth) {
        _struck = true;
        if (f.partial) {
            if (partial) *partial = true;
            return false;
        }
    } else if (!f.repeat && !(f.partial && f.error != 0)) {
        return false; // after a short write only the calls that follow it fail, when an error is set
    }
    errno = f.error;
    return true;
}

// A struck open never reaches the real file system, so no file is created or truncated.
int FaultyFileSystem::Open(const std::string& path, int flags, mode_t mode) {
    const bool folder = (flags & O_DIRECTORY) != 0;
    if (Strike(folder ? FsStep::OpenFolder : FsStep::OpenFile, path)) return -1;
    const int fd = _real.Open(path, flags, mode);
    if (fd >= 0) {
        if (folder) _folders.insert(fd);
        _paths[fd] = path;
        if (flags & O_CREAT) created.push_back(path);
    }
    return fd;
}

ssize_t FaultyFileSystem::Read(int fd, void* buffer, std::size_t size) {
    if (Strike(FsStep::Read, _paths[fd])) return -1;
    return _real.Read(fd, buffer, size);
}

ssize_t FaultyFileSystem::Write(int fd, const void* data, std::size_t size) {
    bool partial = false;
    if (Strike(FsStep::Write, _paths[fd], &partial)) return -1;
    // Rounds up, so 5 bytes become 3 and 1 stays 1: a short write of some data still makes
    // progress.
    return _real.Write(fd, data, partial ? (size + 1) / 2 : size);
}

int FaultyFileSystem::Fsync(int fd) {
    if (Strike(_folders.count(fd) ? FsStep::FsyncFolder : FsStep::Fsync, _paths[fd])) return -1;
    return _real.Fsync(fd);
}

int FaultyFileSystem::Fstat(int fd, struct stat* st) {
    return _real.Fstat(fd, st);
}

int FaultyFileSystem::Close(int fd) {
    // Copied because the entry is erased next. The system may hand the same number to a later
    // open, which must not inherit the old path or folder mark.
    const std::string path = _paths[fd];
    _folders.erase(fd);
    _paths.erase(fd);
    // The descriptor is released even when close reports an error, as the kernel does.
    const bool fail = Strike(FsStep::Close, path);
    // The real close may change errno, so the injected value is kept and put back.
    const int saved = errno;
    const int rc = _real.Close(fd);
    if (fail) {
        errno = saved;
        return -1;
    }
    return rc;
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
    if (Strike(FsStep::Rename, to)) return -1;
    return _real.Rename(from, to);
}

// Counts as the same step as Rename, so a fault on the second rename can fall on either call.
int FaultyFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
    if (Strike(FsStep::Rename, to)) return -1;
    return _real.RenameNoReplace(from, to);
}

int FaultyFileSystem::Unlink(const std::string& path) {
    if (Strike(FsStep::Unlink, path)) return -1;
    return _real.Unlink(path);
}

std::vector<std::string> FaultyFileSystem::List(const std::string& dir) {
    return _real.List(dir);
}

} // namespace gt::test
