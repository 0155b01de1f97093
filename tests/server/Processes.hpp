// Processes the server tests start and stop themselves, each by its PID: a
// redis-server on a free loopback port (optionally a replica of another, or
// with an append-only file) and gemtide-server in front of Redis. A child dies
// with the test process, so a failed test leaves nothing running.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace gt::servertest {

// A port that was free a moment ago on 127.0.0.1.
int FreePort();

class ChildProcess {
public:
    ChildProcess() = default;
    // Starts argv; standard output goes to a pipe (ReadLine), standard error to `errFile`.
    ChildProcess(const std::vector<std::string>& argv, const std::string& errFile);
    ChildProcess(ChildProcess&& o) noexcept;
    ChildProcess& operator=(ChildProcess&& o) noexcept;
    ~ChildProcess();

    // The next line of standard output, or "" after `timeoutMs` or at its end.
    std::string ReadLine(int timeoutMs);
    bool Running();
    // SIGTERM (or `signal`), then SIGKILL if it has not ended within `graceMs`.
    void Stop(int signal = 15, int graceMs = 5000);
    pid_t Pid() const { return _pid; }

private:
    pid_t _pid = -1;
    int _out = -1;
    std::string _buffered;
};

// A temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

struct RedisSettings {
    int replicaOf = 0;       // the primary's port, for a replica
    bool appendOnly = false; // durable: every write fsynced to an append-only file
};

class RedisServer {
public:
    explicit RedisServer(RedisSettings settings = {});
    ~RedisServer() { Stop(); }

    int Port() const { return _port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(_port); }
    // Starts (again) on the same port and folder; waits until it answers PING.
    void Start();
    void Stop(int signal = 15);
    void Kill() { Stop(9); }

private:
    RedisSettings _s;
    TempDir _dir;
    int _port = 0;
    ChildProcess _p;
};

class GameServer {
public:
    // gemtide-server --listen 127.0.0.1:<port> --redis <redis> plus `extra` (port 0:
    // the system picks one); waits for its address line.
    GameServer(const std::string& redis, const std::vector<std::string>& extra = {}, int port = 0);
    ~GameServer() { _p.Stop(); }

    int Port() const { return _port; }
    void Kill() { _p.Stop(9); }
    // Everything the server wrote to standard error so far.
    std::string Log() const;

private:
    TempDir _dir;
    std::string _logFile;
    ChildProcess _p;
    int _port = 0;
};

// Path of a program built next to the tests.
std::string ServerProgram();
std::string ProbeProgram();

} // namespace gt::servertest
