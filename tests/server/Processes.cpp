// fork/exec with the parent-death signal, pipes for the first line of output,
// and readiness checks (PING for Redis, the address line for the server).
#include "Processes.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <hiredis.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace gt::servertest {

// Binds to port zero on loopback and reads back the number the system chose. The socket is closed
// before returning, so nothing reserves the port: another process can take it before the caller
// does, which is why a first Redis start tries several.
int FreePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(s);
        throw std::runtime_error("no free port");
    }
    close(s);
    return ntohs(a.sin_port);
}

// Returns right after the fork, without knowing whether the program could be run. A failed exec
// shows later as a child that ended with status 127 and printed nothing.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& errFile) {
    int out[2];
    // Close-on-exec keeps the pipe out of other programs started later; one that held the write
    // end would hide the end of output from ReadLine. The copies made by dup2 lose the flag, so
    // the child's own output survives exec.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // execvp wants writable pointers. They point into this copy, which must not change afterwards,
    // and all of it is built before the fork so the child need not allocate.
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t parent = getpid();
    _pid = fork();
    if (_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have died before prctl took effect, and then no signal would ever come. A
        // changed parent id reveals that.
        if (getppid() != parent) _exit(1);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(out[1], 1);
        if (err >= 0) dup2(err, 2);
        execvp(args[0], args.data());
        // _exit skips the exit handlers and stream buffers inherited from the test program, which
        // would otherwise run or be written twice.
        _exit(127);
    }
    // The parent's copy of the write end must go, or reading would never report the end of output
    // after the child dies.
    close(out[1]);
    _out = out[0];
    if (_pid < 0) throw std::runtime_error("fork failed");
}

ChildProcess::ChildProcess(ChildProcess&& o) noexcept {
    *this = std::move(o);
}

// Ends the process this object already holds before taking over the other, so assigning over a
// running child does not leave it unowned. The source is left with -1 in both fields, so its
// destructor has nothing to stop or close.
ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
    if (this != &o) {
        Stop();
        _pid = o._pid;
        _out = o._out;
        _buffered = std::move(o._buffered);
        o._pid = -1;
        o._out = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    Stop();
}

// Gives the next line without its newline, or empty text on timeout, end of output or error.
// Surplus stays in _buffered for the next call: after reading "a\nb" it returns "a" and keeps "b".
std::string ChildProcess::ReadLine(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (_buffered.find('\n') == std::string::npos && _out >= 0) {
        // Recomputed each round, so output trickling in without a newline cannot stretch the
        // timeout.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) break;
        pollfd p{_out, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[512];
        const ssize_t n = read(_out, buf, sizeof buf);
        if (n <= 0) break;
        _buffered.append(buf, static_cast<std::size_t>(n));
    }
    const auto nl = _buffered.find('\n');
    if (nl == std::string::npos) return {};
    std::string line = _buffered.substr(0, nl);
    _buffered.erase(0, nl + 1);
    return line;
}

// Noticing the exit also reaps the child, after which the system may reuse its id. Clearing _pid
// keeps a later Stop from signalling a stranger. The pipe stays open, so remaining output can
// still be read.
bool ChildProcess::Running() {
    if (_pid <= 0) return false;
    int status = 0;
    if (waitpid(_pid, &status, WNOHANG) == _pid) {
        _pid = -1;
        return false;
    }
    return true;
}

// Sends the signal, then checks every 5 ms for the exit and turns to SIGKILL once graceMs has
// passed. Repeating the call does nothing, since both fields are then -1.
void ChildProcess::Stop(int signal, int graceMs) {
    if (_pid > 0) {
        kill(_pid, signal);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
        while (waitpid(_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(_pid, SIGKILL);
                waitpid(_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        _pid = -1;
    }
    if (_out >= 0) close(_out);
    _out = -1;
}

TempDir::TempDir() {
    // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "gemtide-server-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    _path = pattern;
}

TempDir::~TempDir() {
    // The error_code form is used because a destructor must not throw; leftovers that cannot be
    // removed are ignored.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

namespace {

bool Pings(int port) {
    timeval tv{0, 200'000};
    redisContext* c = redisConnectWithTimeout("127.0.0.1", port, tv);
    bool ok = false;
    if (c && !c->err) {
        auto* r = static_cast<redisReply*>(redisCommand(c, "PING"));
        // An error reply also proves a connection, but does not count as ready.
        ok = r && r->type == REDIS_REPLY_STATUS;
        if (r) freeReplyObject(r);
    }
    if (c) redisFree(c);
    return ok;
}

} // namespace

std::string ServerProgram() {
    return GEMTIDE_SERVER_PROGRAM;
}
std::string ProbeProgram() {
    return GEMTIDE_POOL_PROBE_PROGRAM;
}

RedisServer::RedisServer(RedisSettings settings) : _s(settings) {
    Start();
}

void RedisServer::Start() {
    // A first start may pick another port when the free one was taken meanwhile;
    // a restart keeps its port, since the servers and replicas know it.
    const bool restart = _port != 0;
    // Five attempts at most. On a restart the port stays the same, so further attempts just give
    // it time to become free.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!restart) _port = FreePort();
        std::vector<std::string> argv = {"redis-server",
                                         "--port",
                                         std::to_string(_port),
                                         "--bind",
                                         "127.0.0.1",
                                         "--dir",
                                         _dir.Path(),
                                         "--save",
                                         "",
                                         "--daemonize",
                                         "no",
                                         "--loglevel",
                                         "warning",
                                         "--protected-mode",
                                         "no",
                                         "--repl-diskless-sync-delay",
                                         "0"};
        if (_s.appendOnly)
            argv.insert(argv.end(), {"--appendonly", "yes", "--appendfsync", "always"});
        else
            argv.insert(argv.end(), {"--appendonly", "no"});
        if (_s.replicaOf) argv.insert(argv.end(), {"--replicaof", "127.0.0.1", std::to_string(_s.replicaOf)});
        _p = ChildProcess(argv, _dir.Path() + "/redis.log");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Watching the process too ends the wait early when Redis quits at once, for instance
        // because its port is taken.
        while (std::chrono::steady_clock::now() < deadline && _p.Running()) {
            if (Pings(_port)) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        _p.Stop(9);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("redis-server did not start on port " + std::to_string(_port));
}

void RedisServer::Stop(int signal) {
    _p.Stop(signal);
}

GameServer::GameServer(const std::string& redis, const std::vector<std::string>& extra, int port)
    : _logFile(_dir.Path() + "/server.log") {
    std::vector<std::string> argv = {ServerProgram(), "--listen", "127.0.0.1:" + std::to_string(port),
                                     "--redis", redis};
    argv.insert(argv.end(), extra.begin(), extra.end());
    _p = ChildProcess(argv, _logFile);
    // A timeout or early exit gives an empty line, which fails the check below. The exception then
    // carries the server's log, and the already built _p stops the child.
    const std::string line = _p.ReadLine(10'000);
    const auto colon = line.rfind(':');
    if (line.find("listening on http") == std::string::npos || colon == std::string::npos)
        throw std::runtime_error("gemtide-server did not start: '" + line + "'\n" + Log());
    // The port comes from the announced address, not from the argument: a line ending in ":8080"
    // gives 8080. The search above for "http" accepts https as well.
    _port = std::atoi(line.c_str() + colon + 1);
}

std::string GameServer::Log() const {
    std::ifstream in(_logFile);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace gt::servertest
