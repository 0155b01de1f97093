// gemtide-load: many simulated players against a running gemtide-server. Each
// connection thread keeps one HTTP connection open and plays its share of the
// players: sign in once, then report scores (each with its own game's replay)
// and read boards (top entries, own rank, names) in the asked mix. Prints the
// requests per second and the latency percentiles of each kind of request.
//
//   gemtide-load --server HOST:PORT [--server HOST:PORT...] [--players N] [--connections C] [--seconds S]
//                [--reads-per-report R] [--replays DIR]
//
// Replays: with --replays, each report carries one of the recorded games in DIR
// (one file per game, each used once); without it, a made-up replay text that
// only a server running --unverified accepts, which the summary says.
#include "online/Crypto.hpp"
#include "online/Signing.hpp"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

struct Settings {
    std::vector<std::pair<std::string, int>> servers; // connections are spread over them in turn
    int players = 200;
    int connections = 16;
    double seconds = 10;
    int readsPerReport = 3;
    std::string replays;
};

// The id and secret are filled in by a successful sign-in. An empty id marks a player whose
// sign-in failed, and the steady phase passes over it.
struct Player {
    std::string id, secret;
    std::int64_t best = 0;
};

// OpCount sizes the arrays in Tally and ends the summary loop. A new kind goes before it, with its
// name at the same place in kOpNames.
enum Op { SignIn, Report, Top, Rank, Names, OpCount };
constexpr const char* kOpNames[] = {"sign in", "report", "top", "own rank", "names"};

// Each connection thread writes only to its own tally, so no lock is needed; main merges them
// after the threads have been joined.
struct Tally {
    std::vector<double> ms[OpCount];
    std::map<std::string, long> statuses[OpCount]; // HTTP status, or the client's error
};

// Wall-clock time, because it goes into the request signature for the server; latencies use the
// steady clock, which does not jump.
std::int64_t NowUnix() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Every option takes a value, so an option at the end of the line without one falls through to the
// final else and is refused, as is an unknown word.
bool ParseArgs(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        const std::string v = hasValue ? argv[i + 1] : "";
        if (a == "--server" && hasValue) {
            const auto colon = v.rfind(':');
            if (colon == std::string::npos) return false;
            s.servers.emplace_back(v.substr(0, colon), std::atoi(v.c_str() + colon + 1));
        } else if (a == "--players" && hasValue)
            s.players = std::atoi(v.c_str());
        else if (a == "--connections" && hasValue)
            s.connections = std::atoi(v.c_str());
        else if (a == "--seconds" && hasValue)
            s.seconds = std::atof(v.c_str());
        else if (a == "--reads-per-report" && hasValue)
            s.readsPerReport = std::atoi(v.c_str());
        else if (a == "--replays" && hasValue)
            s.replays = v;
        else
            return false;
        ++i;
    }
    // atoi and atof give 0 for text that is not a number, so "--players abc" is refused here. Zero
    // reads per report is allowed and means reports only.
    return !s.servers.empty() && s.players > 0 && s.connections > 0 && s.seconds > 0 && s.readsPerReport >= 0;
}

// Recorded games to report, each once; the score a report claims is the one
// the replay's last line gives ("<step> end <score>").
struct ReplaySource {
    std::vector<std::pair<std::string, std::int64_t>> games;
    std::atomic<std::size_t> next{0};
    bool real = false;

    // Called from all connection threads at once. False means the recorded games are used up;
    // made-up ones never run out.
    bool Take(std::string& replay, std::int64_t& score, std::uint64_t serial) {
        if (!real) {
            // The random part keeps the text, and so the hash sent as its id, different between
            // runs that count from the same serial.
            replay = "load-test game " + std::to_string(serial) + " " + gt::online::RandomHex(8);
            score = static_cast<std::int64_t>(serial % 100000);
            return true;
        }
        // The atomic increment gives each caller its own index, so no game is reported twice. The
        // counter keeps growing past the end, where every further call returns false.
        const std::size_t i = next++;
        if (i >= games.size()) return false;
        replay = games[i].first;
        score = games[i].second;
        return true;
    }
};

bool LoadReplays(const std::string& dir, ReplaySource& src) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string body = text.str();
        std::int64_t score = -1;
        // Cuts the trailing newlines and then keeps what follows the last remaining one: a file
        // ending in "120 end 4500" and a newline gives "120 end 4500". When nothing is found, npos
        // + 1 wraps to 0, so a one-line file is kept whole and an empty one stays empty.
        std::string last = body.substr(0, body.find_last_not_of('\n') + 1);
        last = last.substr(last.rfind('\n') + 1);
        std::istringstream words(last);
        std::string step, verb;
        // A last line whose second word is not "end" leaves the score at -1, and the file is left
        // out.
        if (words >> step >> verb && verb == "end") words >> score;
        if (score >= 0) src.games.emplace_back(body, score);
    }
    // Set even when no game was found, but main exits on the false returned then, so the threads
    // never see a real source without games.
    src.real = true;
    return !src.games.empty();
}

// The signature is computed over the method, target and body given here, so the caller must send
// exactly these strings.
httplib::Headers Signed(const Player& p, const std::string& method, const std::string& target,
                        const std::string& body) {
    const auto s = gt::online::SignRequest(p.secret, p.id, method, target, body, NowUnix());
    return {{gt::online::kPlayerHeader, s.player},
            {gt::online::kTimeHeader, s.timestamp},
            {gt::online::kNonceHeader, s.nonce},
            {gt::online::kSignatureHeader, s.signature}};
}

// A result without a response converts to false, and the client's error text then takes the place
// of the status.
std::string Outcome(const httplib::Result& r) {
    return r ? std::to_string(r->status) : httplib::to_string(r.error());
}

// Picks the value at index p% of the count: for 200 values, p = 99 gives index 198, the second
// largest. The cap keeps p = 100 inside the vector. nth_element reorders v but keeps its contents,
// so one vector can serve several calls.
double Percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const std::size_t k =
        std::min(v.size() - 1, static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
    return v[k];
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    if (!ParseArgs(argc, argv, s)) {
        std::fprintf(stderr,
                     "usage: gemtide-load --server HOST:PORT [--players N] [--connections C] [--seconds S]\n"
                     "                    [--reads-per-report R] [--replays DIR]\n");
        return 2;
    }
    ReplaySource replays;
    if (!s.replays.empty() && !LoadReplays(s.replays, replays)) {
        std::fprintf(stderr, "gemtide-load: no replay files with a score in %s\n", s.replays.c_str());
        return 2;
    }

    // Sized once before any thread starts, so threads can hold references to elements and write to
    // different ones without a lock.
    std::vector<Player> players(static_cast<std::size_t>(s.players));
    std::vector<Tally> tallies(static_cast<std::size_t>(s.connections));
    std::atomic<std::uint64_t> serial{0};
    std::atomic<bool> outOfReplays{false};

    // Sign-in phase: every player once, spread over the connections.
    auto signIns = [&](int c) {
        // Connection c uses server c modulo the number of servers; with two servers, the even
        // connections go to the first and the odd ones to the second.
        const auto& [host, port] = s.servers[static_cast<std::size_t>(c) % s.servers.size()];
        httplib::Client http(host, port);
        http.set_keep_alive(true);
        http.set_tcp_nodelay(true);
        // Strides by the number of connections: with 16 of them, connection 3 signs in players 3,
        // 19, 35 and so on. No player belongs to two threads, and a connection numbered beyond the
        // last player does nothing.
        for (std::size_t i = static_cast<std::size_t>(c); i < players.size();
             i += static_cast<std::size_t>(s.connections)) {
            const auto t0 = Clock::now();
            const auto r = http.Post("/v1/signin", json{{"name", "Load " + std::to_string(i)}}.dump(),
                                     "application/json");
            tallies[static_cast<std::size_t>(c)].ms[SignIn].push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            tallies[static_cast<std::size_t>(c)].statuses[SignIn][Outcome(r)]++;
            if (r && r->status == 201) {
                const json b = json::parse(r->body);
                players[i].id = b["player"];
                players[i].secret = b["secret"];
            }
        }
    };
    {
        std::vector<std::thread> t;
        for (int c = 0; c < s.connections; ++c)
            t.emplace_back(signIns, c);
        // All sign-ins must be finished before the steady phase, whose threads read any player's
        // id without a lock.
        for (auto& th : t)
            th.join();
    }

    // Steady phase: reports and reads in the asked mix until the time is up.
    const auto start = Clock::now();
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.seconds));
    auto play = [&](int c) {
        Tally& tally = tallies[static_cast<std::size_t>(c)];
        const auto& [host, port] = s.servers[static_cast<std::size_t>(c) % s.servers.size()];
        httplib::Client http(host, port);
        http.set_keep_alive(true);
        http.set_tcp_nodelay(true);
        std::size_t mine = static_cast<std::size_t>(c);
        // The time is checked only between requests, so one already under way is completed after
        // the end; the rates therefore use the time measured after the joins.
        for (std::uint64_t step = 0; Clock::now() < end; ++step) {
            // The index wraps, so with 200 players and 16 connections, connection 0 goes from
            // player 192 to 208 % 200 = 8. Threads can thus meet on the same player, which works
            // because this phase only reads them.
            Player& p = players[mine % players.size()];
            mine += static_cast<std::size_t>(s.connections);
            if (p.id.empty()) continue;
            // With 3 reads per report the slots 0 to 3 give report, top, own rank, names. With 5,
            // slots 3 to 5 are all names; with 0, every step is a report.
            const int slot = static_cast<int>(step % static_cast<std::uint64_t>(s.readsPerReport + 1));
            const Op op = slot == 0 ? Report : slot == 1 ? Top : slot == 2 ? Rank : Names;
            std::string replay;
            std::int64_t score = 0;
            // The serial advances only for reports, since && stops before Take for other kinds.
            // Running out ends this connection alone; the others go on until they need a replay
            // too.
            if (op == Report && !replays.Take(replay, score, serial++)) {
                outOfReplays = true;
                break;
            }
            // Taking the replay is not timed, but hashing, serialising and signing the report are,
            // as they happen inside the lambda.
            const auto t0 = Clock::now();
            const httplib::Result r = [&] {
                switch (op) {
                case Report: {
                    const std::string body = json{
                        {"id", gt::online::Sha256Hex(replay)},
                        {"score", score},
                        {"replay", replay}}.dump();
                    // One string serves both the signature and the request, so the two cannot
                    // drift apart.
                    const std::string target = "/v1/boards/blitz/scores";
                    return http.Post(target.c_str(), Signed(p, "POST", target, body), body,
                                     "application/json");
                }
                case Top:
                    return http.Get("/v1/boards/blitz/top");
                case Rank:
                    return http.Get(("/v1/boards/blitz/players/" + p.id).c_str());
                default: {
                    // Asks for ten ids: the player's own and nine more at steps of 7. As mine has
                    // already moved on, mine = 16 among 200 players gives 23, 30 and so on up to
                    // 79.
                    std::string ids = p.id;
                    for (std::size_t k = 1; k < 10; ++k)
                        ids += "," + players[(mine + k * 7) % players.size()].id;
                    return http.Get(("/v1/profiles?ids=" + ids).c_str());
                }
                }
            }();
            // Failed requests are timed and counted as well; the statuses column tells them apart.
            tally.ms[op].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            tally.statuses[op][Outcome(r)]++;
        }
    };
    {
        std::vector<std::thread> t;
        for (int c = 0; c < s.connections; ++c)
            t.emplace_back(play, c);
        for (auto& th : t)
            th.join();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::printf("gemtide-load: %d players, %d connections, %.1f s, %d reads per report, replays: %s\n",
                s.players, s.connections, elapsed, s.readsPerReport,
                replays.real ? "recorded games" : "made up (the server must run --unverified)");
    if (outOfReplays) std::printf("  (stopped early: every recorded game was reported)\n");
    std::printf("  %-9s %9s %9s %8s %8s %8s %8s  %s\n", "request", "count", "per s", "p50 ms", "p90 ms",
                "p99 ms", "max ms", "statuses");
    long total = 0;
    for (int op = 0; op < OpCount; ++op) {
        std::vector<double> all;
        std::map<std::string, long> statuses;
        for (auto& t : tallies) {
            all.insert(all.end(), t.ms[op].begin(), t.ms[op].end());
            for (auto [k, v] : t.statuses[op])
                statuses[k] += v;
        }
        // A kind that was never requested gets no row, such as names with 2 reads per report.
        if (all.empty()) continue;
        std::string codes;
        for (auto [k, v] : statuses)
            codes += k + "x" + std::to_string(v) + " ";
        // The elapsed time covers only the steady phase, so sign-ins get a rate of 0 and stay out
        // of the total.
        const double rate = op == SignIn ? 0.0 : static_cast<double>(all.size()) / elapsed;
        if (op != SignIn) total += static_cast<long>(all.size());
        // Percentile reorders its argument, so it works on a copy.
        std::vector<double> copy = all;
        std::printf("  %-9s %9zu %9.0f %8.2f %8.2f %8.2f %8.2f  %s\n", kOpNames[op], all.size(), rate,
                    Percentile(copy, 50), Percentile(copy, 90), Percentile(copy, 99),
                    *std::max_element(all.begin(), all.end()), codes.c_str());
    }
    std::printf("  all       %9ld %9.0f   (sign-ins before the timed part)\n", total,
                static_cast<double>(total) / elapsed);
    return 0;
}
