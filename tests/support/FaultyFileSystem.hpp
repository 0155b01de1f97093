// A file system for tests that behaves like the real one until a chosen step
// fails: the n-th call of one kind returns an error (or, for writes, takes only
// part of the data), as a full, failing or read-only disk would.
#pragma once
#include "platform/FileSystem.hpp"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace gt::test {

enum class FsStep { OpenFile, Read, Write, Fsync, Close, Rename, OpenFolder, FsyncFolder, Unlink };

const char* FsStepName(FsStep step);

class FaultyFileSystem : public FileSystem {
public:
    struct Fault {
        FsStep step = FsStep::Write;
        int nth = 1;          // the first, second, ... call of that step from now on
        int error = EIO;      // errno of the failing call
        bool partial = false; // Write: the n-th takes half the bytes; the writes after it fail
                              // with `error`, unless it is 0
        bool repeat = false;  // every call from the n-th on fails, not only that one
    };

    // Arms a fault; counting starts now.
    void Inject(Fault fault);
    void Clear() { _fault.reset(); }
    // Whether the armed fault struck since Inject.
    bool Struck() const { return _struck; }
    // Called before every step (tests that act in the middle of a write).
    std::function<void(FsStep, const std::string& path)> beforeStep;
    // Paths opened for writing, in order.
    std::vector<std::string> created;

    int Open(const std::string& path, int flags, mode_t mode) override;
    ssize_t Read(int fd, void* buffer, std::size_t size) override;
    ssize_t Write(int fd, const void* data, std::size_t size) override;
    int Fsync(int fd) override;
    int Fstat(int fd, struct stat* st) override;
    int Close(int fd) override;
    int Rename(const std::string& from, const std::string& to) override;
    int RenameNoReplace(const std::string& from, const std::string& to) override;
    int Unlink(const std::string& path) override;
    std::vector<std::string> List(const std::string& dir) override;

private:
    // True when this call of `step` is to fail (errno is set then).
    bool Strike(FsStep step, const std::string& path, bool* partial = nullptr);

    FileSystem& _real = FileSystem::Real();
    std::optional<Fault> _fault;
    int _seen = 0;
    bool _struck = false;
    std::set<int> _folders;
    std::map<int, std::string> _paths;
};

} // namespace gt::test
