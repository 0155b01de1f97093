// A measuring preload for the game's performance checks (LD_PRELOAD=libgemtide-probe.so): counts
// every heap allocation of the process, every presented frame and every pass of the frame loop
// (a loop drains SDL's event queue once a pass, so the polls that find it empty count passes;
// a pass whose picture did not change presents nothing), and over a sampling window reports
// them with the CPU time, plus the first present and the peak memory.
//
// Set by environment variables (all optional but the first):
//   GEMTIDE_PROBE_OUT    file the report lines are appended to ("key=value ...")
//   GEMTIDE_PROBE_FROM   window start in seconds (default 4)
//   GEMTIDE_PROBE_TO     window end in seconds (default 12)
//   GEMTIDE_PROBE_SINCE  "start" (default: seconds after the process started) or "present"
//                        (after the first presented frame; for runs slowed down by callgrind)
//   GEMTIDE_PROBE_PROGRAM the program name reported on (default "gemtide"); other processes that
//                        inherit the preload (launchers, the X server) only count
//   GEMTIDE_PROBE_SPLIT  when set, allocations made inside the X11 client libraries (the display
//                        server's replies, which SDL's X11 present waits for) are also counted
//                        apart, as display_allocs
//   GEMTIDE_PROBE_TRACE  a count N: the call stacks of the first N allocations inside the window
//                        (with GEMTIDE_PROBE_SPLIT, the first N outside the display libraries)
//                        are written to the report too (where a steady frame still allocates),
//                        each with its time on the window's clock and its thread
//   GEMTIDE_PROBE_T0     launch time in CLOCK_REALTIME nanoseconds, taken by the launcher just
//                        before it ran the game; first_present_ms counts from it
// Under callgrind the window also brackets the instruction counts: costs are zeroed at its start
// and dumped at its end.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define GEMTIDE_PROBE_CALLGRIND 1
#endif

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<std::uint64_t> g_allocs{0};
std::atomic<std::uint64_t> g_presents{0};
std::atomic<std::uint64_t> g_loops{0};
std::atomic<std::uint64_t> g_displayAllocs{0};
bool g_split = false;
std::atomic<std::int64_t> g_firstPresentNs{0}; // CLOCK_MONOTONIC of the first present's return
std::int64_t g_startMonoNs = 0;
std::atomic<std::int64_t> g_originNs{0}; // what the window's seconds count from
std::int64_t g_launchOffsetNs = 0;       // from the launcher's stamp to the probe's start
bool g_active = false;
std::atomic<bool> g_inWindow{false};
std::atomic<int> g_traceLeft{0};
thread_local bool t_tracing = false;

std::int64_t Now(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double EnvSeconds(const char* name, double fallback) {
    const char* v = std::getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    const double d = std::strtod(v, &end);
    return end != v ? d : fallback;
}

void SleepUntil(std::int64_t monoNs) {
    timespec ts{static_cast<time_t>(monoNs / 1000000000), static_cast<long>(monoNs % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void Append(const char* line) {
    const char* path = std::getenv("GEMTIDE_PROBE_OUT");
    if (!path || !*path) return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const size_t n = std::strlen(line);
    [[maybe_unused]] const ssize_t w = write(fd, line, n);
    close(fd);
}

struct Snapshot {
    std::int64_t mono;
    std::int64_t cpu;
    std::uint64_t allocs;
    std::uint64_t presents;
    std::uint64_t displayAllocs;
    std::uint64_t loops;
};

Snapshot Take() {
    return {Now(CLOCK_MONOTONIC), Now(CLOCK_PROCESS_CPUTIME_ID), g_allocs.load(),
            g_presents.load(),    g_displayAllocs.load(),        g_loops.load()};
}

// Whether the allocation being made comes from inside libX11 or libxcb (counted as one if so).
bool CountIfDisplay() {
    if (t_tracing || !g_inWindow.load(std::memory_order_relaxed)) return false;
    t_tracing = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    bool display = false;
    for (int i = 2; i < n && !display; ++i) {
        Dl_info info{};
        display = dladdr(frames[i], &info) && info.dli_fname &&
                  (std::strstr(info.dli_fname, "libX11") || std::strstr(info.dli_fname, "libxcb"));
    }
    if (display) g_displayAllocs.fetch_add(1, std::memory_order_relaxed);
    t_tracing = false;
    return display;
}

// The call stack of one allocation, symbolised straight into the report file.
void Trace(std::size_t bytes) {
    if (t_tracing || !g_inWindow.load(std::memory_order_relaxed)) return;
    if (g_traceLeft.fetch_sub(1) <= 0) return;
    t_tracing = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    const char* path = std::getenv("GEMTIDE_PROBE_OUT");
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char line[128];
        char thread[16] = {};
        pthread_getname_np(pthread_self(), thread, sizeof thread);
        const double at = static_cast<double>(Now(CLOCK_MONOTONIC) - g_originNs.load()) / 1e9;
        const int len = std::snprintf(line, sizeof line, "allocation of %zu bytes at %.3f s on thread %s:\n",
                                      bytes, at, thread);
        [[maybe_unused]] const ssize_t w = write(fd, line, static_cast<size_t>(len));
        backtrace_symbols_fd(frames + 2, n - 2, fd);
        close(fd);
    }
    t_tracing = false;
}

// One allocation: counted, split off when it is the display libraries', and traced when it is not.
void Count(std::size_t bytes) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    const bool display = g_split && CountIfDisplay();
    if (!display && g_traceLeft.load(std::memory_order_relaxed) > 0) Trace(bytes);
}

void* Sampler(void*) {
    const double from = EnvSeconds("GEMTIDE_PROBE_FROM", 4.0);
    const double to = EnvSeconds("GEMTIDE_PROBE_TO", 12.0);
    const char* since = std::getenv("GEMTIDE_PROBE_SINCE");
    std::int64_t origin = g_startMonoNs;
    if (since && std::strcmp(since, "present") == 0) {
        while (g_firstPresentNs.load() == 0)
            SleepUntil(Now(CLOCK_MONOTONIC) + 20000000);
        origin = g_firstPresentNs.load();
    }
    g_originNs = origin;
    SleepUntil(origin + static_cast<std::int64_t>(from * 1e9));
#ifdef GEMTIDE_PROBE_CALLGRIND
    CALLGRIND_ZERO_STATS;
#endif
    const Snapshot a = Take();
    g_inWindow = true;
    SleepUntil(origin + static_cast<std::int64_t>(to * 1e9));
    g_inWindow = false;
    const Snapshot b = Take();
#ifdef GEMTIDE_PROBE_CALLGRIND
    CALLGRIND_DUMP_STATS_AT("probe window");
#endif
    const double wall = static_cast<double>(b.mono - a.mono) / 1e9;
    const double cpu = static_cast<double>(b.cpu - a.cpu) / 1e9;
    const std::uint64_t frames = b.presents - a.presents;
    const std::uint64_t allocs = b.allocs - a.allocs;
    char line[256];
    std::snprintf(line, sizeof line,
                  "window_s=%.3f frames=%llu allocs=%llu cpu_s=%.4f display_allocs=%llu loops=%llu\n", wall,
                  static_cast<unsigned long long>(frames), static_cast<unsigned long long>(allocs), cpu,
                  static_cast<unsigned long long>(b.displayAllocs - a.displayAllocs),
                  static_cast<unsigned long long>(b.loops - a.loops));
    Append(line);
    return nullptr;
}

__attribute__((constructor)) void Start() {
    g_startMonoNs = Now(CLOCK_MONOTONIC);
    if (const char* t0 = std::getenv("GEMTIDE_PROBE_T0"); t0 && *t0)
        g_launchOffsetNs = Now(CLOCK_REALTIME) - std::strtoll(t0, nullptr, 10);
    if (!std::getenv("GEMTIDE_PROBE_OUT")) return;
    const char* program = std::getenv("GEMTIDE_PROBE_PROGRAM");
    if (std::strcmp(program_invocation_short_name, program && *program ? program : "gemtide") != 0) return;
    g_active = true;
    const char* trace = std::getenv("GEMTIDE_PROBE_TRACE");
    g_split = std::getenv("GEMTIDE_PROBE_SPLIT") != nullptr;
    if ((trace && *trace) || g_split) {
        void* warm[2];
        backtrace(warm, 2); // loads the unwinder now, not inside an allocation
    }
    if (trace && *trace) g_traceLeft = std::atoi(trace);
    pthread_t t;
    if (pthread_create(&t, nullptr, Sampler, nullptr) == 0) pthread_detach(t);
}

__attribute__((destructor)) void Finish() {
    if (!g_active) return;
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    char line[128];
    std::snprintf(line, sizeof line, "peak_rss_kib=%ld presents=%llu\n", ru.ru_maxrss,
                  static_cast<unsigned long long>(g_presents.load()));
    Append(line);
}

} // namespace

extern "C" {

void* malloc(size_t n) {
    Count(n);
    return __libc_malloc(n);
}
void* calloc(size_t count, size_t size) {
    Count(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t n) {
    Count(n);
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
    Count(n);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
    Count(n);
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    Count(n);
    void* p = __libc_memalign(alignment, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}

// Passes of the frame loop: the poll that finds the event queue empty.
int SDL_PollEvent(void* event) {
    using Fn = int (*)(void*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_PollEvent"));
    const int got = real ? real(event) : 0;
    if (got == 0) g_loops.fetch_add(1, std::memory_order_relaxed);
    return got;
}

// Frames are counted where they reach the screen.
void SDL_RenderPresent(void* renderer) {
    using Fn = void (*)(void*);
    static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (real) real(renderer);
    if (g_presents.fetch_add(1) == 0) {
        const std::int64_t now = Now(CLOCK_MONOTONIC);
        g_firstPresentNs.store(now);
        if (g_active) {
            char line[96];
            const double ms = static_cast<double>(now - g_startMonoNs + g_launchOffsetNs) / 1e6;
            std::snprintf(line, sizeof line, "first_present_ms=%.1f\n", ms);
            Append(line);
        }
    }
}

} // extern "C"
