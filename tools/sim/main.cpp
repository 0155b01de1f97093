// gemtide-sim: plays many bot games headless in worker threads and prints a
// balancing summary (and, with --csv, one line per game). The same arguments
// give the same output, whatever --jobs is.
#include "app/Simulation.hpp"
#include "platform/Log.hpp"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Turns the command line into one settings object, plays the chosen bots one after another, and
// reports their results together. Arguments are checked in full and the CSV file is opened before
// the first game starts, so a bad option or path costs no playing time. Each bot's run reports to
// a progress bar on standard error, its games go to the CSV as soon as that run ends, and the runs
// are kept until the last bot is done because the summary compares them. Usage errors exit with 2,
// failures to build or write with 1.
constexpr const char* kUsage =
    "usage: gemtide-sim --mode blitz|endless --games N --seed S [--jobs J] [--bot simple|greedy|all] [--csv "
    "FILE]\n"
    "  plays N games with the bot (one world per worker thread) and prints the summary;\n"
    "  --bot all plays every bot and shows them side by side; --csv writes one line per game;\n"
    "  --jobs defaults to the number of processors and never changes the output\n";

// Succeeds only when the whole text is one number: "12x" stops early and "" is refused. from_chars
// takes no leading spaces or plus sign. A rejected "12x" may already have stored 12 in v, so
// callers must not use v after false.
template <typename T> bool Number(const std::string& s, T& v) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// A bar on standard error that redraws in place; only on a terminal.
class ProgressBar {
public:
    ProgressBar(std::string label, std::uint64_t total)
        : _label(std::move(label)), _total(total), _on(isatty(STDERR_FILENO) != 0) {}
    ~ProgressBar() {
        // Wipes the bar's line so that later output starts on a clean row; nothing is sent if the
        // bar was never drawn.
        if (_on && _drawn) std::fputs("\r\033[K", stderr);
    }
    void Show(std::uint64_t done) {
        // A zero total would divide by zero below.
        if (!_on || _total == 0) return;
        constexpr int kWidth = 40;
        // Integer division rounds down: 25 of 100 games fills 40 * 25 / 100 = 10 cells. This
        // relies on done not exceeding the total, or the count of dots would go negative.
        const int filled = static_cast<int>(kWidth * done / _total);
        std::fprintf(stderr, "\r%s [%s%s] %llu/%llu", _label.c_str(), std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, '.').c_str(), static_cast<unsigned long long>(done),
                     static_cast<unsigned long long>(_total));
        std::fflush(stderr);
        _drawn = true;
    }

private:
    std::string _label;
    std::uint64_t _total;
    bool _on;
    bool _drawn = false;
};

} // namespace

int main(int argc, char** argv) {
    // The games' own debug lines would bury the summary; warnings still show.
    gt::SetLogSink([](gt::LogKind kind, std::string_view text) {
        // A string_view need not end in a zero byte, so the length is passed along with the
        // pointer.
        if (kind == gt::LogKind::Warning)
            std::fprintf(stderr, "warning: %.*s\n", static_cast<int>(text.size()), text.data());
    });
    std::vector<std::string> args(argv + 1, argv + argc);
    sim::RunSettings s;
    // hardware_concurrency may return 0 when the count is unknown; at least one job is needed.
    s.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::vector<Bot::Strategy> bots{Bot::Strategy::Simple};
    std::string csv;
    bool modeGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        const std::string v = hasValue ? args[i + 1] : std::string();
        const auto bad = [&](const std::string& why) {
            std::cerr << "gemtide-sim: " << why << "\n" << kUsage;
            return 2;
        };
        // Tested before the value check, since help is the one option that stands alone.
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (!hasValue) return bad(a + " needs a value");
        // Steps over the value. The reference a still names the option, because it was bound
        // before the step.
        ++i;
        if (a == "--mode") {
            if (v != "blitz" && v != "endless") return bad("--mode is blitz or endless");
            s.mode = v == "blitz" ? Options::Mode::Blitz : Options::Mode::Endless;
            modeGiven = true;
        } else if (a == "--games") {
            if (!Number(v, s.games) || s.games < 1 || s.games > 100'000'000)
                return bad("--games needs 1 to 10^8");
        } else if (a == "--seed") {
            if (!Number(v, s.seed)) return bad("--seed needs a whole number");
        } else if (a == "--jobs") {
            if (!Number(v, s.jobs) || s.jobs < 1 || s.jobs > 1024) return bad("--jobs needs 1 to 1024");
        } else if (a == "--bot") {
            if (v == "all") {
                bots = {Bot::Strategy::Simple, Bot::Strategy::Greedy};
            } else if (const auto b = sim::BotNamed(v)) {
                bots = {*b};
            } else {
                return bad("--bot is simple, greedy or all");
            }
        } else if (a == "--csv") {
            if (v.empty()) return bad("--csv needs a file name");
            csv = v;
        } else {
            return bad("unknown option '" + a + "'");
        }
    }
    if (!modeGiven) {
        std::cerr << "gemtide-sim: --mode is needed\n" << kUsage;
        return 2;
    }
    std::ofstream csvOut;
    if (!csv.empty()) {
        csvOut.open(csv, std::ios::trunc);
        if (!csvOut) {
            std::cerr << "gemtide-sim: cannot write " << csv << "\n";
            return 1;
        }
        // The header goes out once, ahead of the loop, so several bots share one table.
        csvOut << sim::CsvHeader() << '\n';
    }

    std::vector<sim::BotRun> runs;
    for (const Bot::Strategy bot : bots) {
        ProgressBar bar(
            fmt::format("{} {}", sim::BotName(bot), s.mode == Options::Mode::Blitz ? "blitz" : "endless"),
            s.games);
        s.bot = bot;
        // The callback holds a reference to this iteration's bar, so it is valid only until the
        // iteration ends; the next one replaces it before running.
        s.progress = [&bar](std::uint64_t done) { bar.Show(done); };
        sim::BotRun run{bot, sim::Run(s)};
        if (run.games.empty()) {
            std::cerr << "gemtide-sim: the game could not be built\n";
            return 1;
        }
        for (std::uint64_t i = 0; i < run.games.size(); ++i)
            if (csvOut.is_open()) csvOut << sim::CsvLine(bot, i, run.games[i]) << '\n';
        runs.push_back(std::move(run));
    }
    if (csvOut.is_open()) {
        // Buffered text may fail to reach the disk only now, for example when it is full, so the
        // stream is flushed before its state is tested.
        csvOut.flush();
        if (!csvOut) {
            std::cerr << "gemtide-sim: could not write all of " << csv << "\n";
            return 1;
        }
    }
    std::cout << sim::Summary(s.mode, s.seed, runs);
    return 0;
}
