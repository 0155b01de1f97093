// fork/exec with limits. Between fork and exec the child calls only
// async-signal-safe functions, since other threads of the server may have held
// locks at the moment of the fork; everything it needs is prepared before.
#include "server/WorkerPool.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace gt::server {
namespace {

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// The child's side: wire the pipes, drop every other descriptor, apply the
// limits, exec. Reports an exec failure's errno through `errFd`.
[[noreturn]] void BecomeChild(char* const* args, int inFd, int outFd, int errFd, const rlimit& cpu,
                              const rlimit& as, bool limitAs) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &dfl, nullptr);
    setpgid(0, 0);

    const int devnull = open("/dev/null", O_WRONLY);
    if (dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || devnull < 0 || dup2(devnull, 2) < 0) {
        const int e = errno;
        [[maybe_unused]] auto n = write(errFd, &e, sizeof e);
        _exit(127);
    }
    // Keep 0..2 and the error pipe; every other descriptor of the server (client
    // sockets, Redis connections, other jobs' pipes) is closed.
    if (errFd > 3) close_range(3, static_cast<unsigned>(errFd) - 1, 0);
    close_range(static_cast<unsigned>(errFd) + 1, ~0U, 0);

    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    setrlimit(RLIMIT_CPU, &cpu);
    if (limitAs) setrlimit(RLIMIT_AS, &as);

    execv(args[0], args);
    const int e = errno;
    [[maybe_unused]] auto n = write(errFd, &e, sizeof e);
    _exit(127);
}

} // namespace

ProcessOutcome RunLimited(const std::vector<std::string>& argv, std::string_view input,
                          const ProcessLimits& limits) {
    using Clock = std::chrono::steady_clock;
    // A job that stops reading its input must not take the process down with SIGPIPE.
    static const bool ignoreSigpipe = [] { return signal(SIGPIPE, SIG_IGN) != SIG_ERR; }();
    (void)ignoreSigpipe;
    ProcessOutcome r;
    const auto started = Clock::now();
    const auto deadline = started + limits.wallClock;
    if (argv.empty()) {
        r.detail = "no program";
        return r;
    }

    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy)
        args.push_back(a.data());
    args.push_back(nullptr);
    const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds + 1)};
    const rlimit as{static_cast<rlim_t>(limits.addressSpaceBytes),
                    static_cast<rlim_t>(limits.addressSpaceBytes)};

    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        r.detail = std::string("pipe: ") + std::strerror(errno);
        for (int* p : {in, out, err}) {
            CloseFd(p[0]);
            CloseFd(p[1]);
        }
        return r;
    }
    const pid_t pid = fork();
    if (pid == 0) BecomeChild(args.data(), in[0], out[1], err[1], cpu, as, limits.addressSpaceBytes > 0);
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(err[1]);
    if (pid < 0) {
        r.detail = std::string("fork: ") + std::strerror(errno);
        CloseFd(in[1]);
        CloseFd(out[0]);
        CloseFd(err[0]);
        return r;
    }
    setpgid(pid, pid); // also here, so the group exists before any kill below

    int execErrno = 0;
    const bool execFailed =
        read(err[0], &execErrno, sizeof execErrno) == static_cast<ssize_t>(sizeof execErrno);
    CloseFd(err[0]);

    SetNonBlocking(in[1]);
    SetNonBlocking(out[0]);
    std::size_t written = 0;
    if (execFailed || input.empty()) CloseFd(in[1]);
    bool timedOut = false;
    char buffer[16 * 1024];
    while (out[0] >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            break;
        }
        pollfd fds[2];
        nfds_t n = 0;
        fds[n++] = {out[0], POLLIN, 0};
        if (in[1] >= 0) fds[n++] = {in[1], POLLOUT, 0};
        if (poll(fds, n, static_cast<int>(left)) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t w = write(in[1], input.data() + written, input.size() - written);
            if (w > 0) written += static_cast<std::size_t>(w);
            if ((w < 0 && errno != EAGAIN) || written == input.size())
                CloseFd(in[1]); // done, or the child stopped reading
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            const ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got > 0) {
                const std::size_t room =
                    limits.maxOutputBytes - std::min(limits.maxOutputBytes, r.output.size());
                r.output.append(buffer, std::min(room, static_cast<std::size_t>(got)));
            } else if (got == 0 || errno != EAGAIN) {
                CloseFd(out[0]);
            }
        }
    }
    CloseFd(in[1]);
    CloseFd(out[0]);

    // The child may close its output and keep running: wait for it only until the
    // deadline. WNOWAIT leaves it a zombie, which keeps its process-group id ours
    // until the group has been killed below.
    bool exited = false;
    while (!timedOut) {
        siginfo_t info{};
        const int w = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (w == 0 && info.si_pid == pid) {
            exited = true;
            break;
        }
        if (w < 0 && errno != EINTR) break;
        if (Clock::now() >= deadline) {
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The job and anything it started and left behind.
    kill(-pid, SIGKILL);
    if (!exited) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    r.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    if (execFailed) {
        r.end = ProcessOutcome::End::SpawnFailed;
        r.detail = "cannot run " + argv[0] + ": " + std::strerror(execErrno);
    } else if (timedOut) {
        r.end = ProcessOutcome::End::WallClock;
    } else if (WIFEXITED(status)) {
        r.end = ProcessOutcome::End::Exited;
        r.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.end = ProcessOutcome::End::Signalled;
        r.signal = WTERMSIG(status);
    }
    return r;
}

WorkerPool::WorkerPool(std::size_t workers) : _workers(workers ? workers : 1) {}

std::optional<ProcessOutcome> WorkerPool::Run(const std::vector<std::string>& argv, std::string_view input,
                                              const ProcessLimits& limits, std::chrono::milliseconds wait) {
    {
        std::unique_lock lock(_m);
        if (!_free.wait_for(lock, wait, [&] { return _busy < _workers; })) return std::nullopt;
        ++_busy;
        _peak = std::max(_peak, _busy);
    }
    ProcessOutcome r = RunLimited(argv, input, limits);
    {
        std::lock_guard lock(_m);
        --_busy;
    }
    _free.notify_one();
    return r;
}

std::size_t WorkerPool::PeakBusy() const {
    std::lock_guard lock(_m);
    return _peak;
}

} // namespace gt::server
