// Verifier answers: a strict reading of the one line the protocol allows; any
// other output, exit or signal is a verifier failure, never a pass.
#include "server/ReplayVerifier.hpp"

#include <signal.h>

#include <charconv>
#include <map>
#include <sstream>

namespace gt::server {
namespace {

// "key=value" words after the first word of the line.
std::map<std::string, std::string> Fields(std::istringstream& words) {
    std::map<std::string, std::string> f;
    std::string w;
    while (words >> w) {
        const auto eq = w.find('=');
        // The first '=' splits the word, so "score=120" gives key "score" and value "120". A word
        // without '=' is skipped, and a repeated key keeps its last value.
        if (eq != std::string::npos) f[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return f;
}

bool ToInt(const std::string& s, std::int64_t& v) {
    // The conversion must end at the end of the string: "12x" stops at the x and is refused. A
    // leading minus is accepted, so callers check the sign themselves.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

std::string FirstLine(const std::string& out) {
    const auto nl = out.find('\n');
    // Without a newline nl is npos, and substr then takes the whole output.
    std::string line = out.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.substr(0, 200);
}

} // namespace

Verdict ReadVerdict(const ProcessOutcome& o) {
    // The verdict starts as Broken, so the early returns below that set only the detail report a
    // verifier failure.
    Verdict v;
    using End = ProcessOutcome::End;
    if (o.end == End::WallClock) {
        v.kind = Verdict::Kind::TooCostly;
        v.detail = "killed after " + std::to_string(o.elapsed.count()) + " ms of wall-clock time";
        return v;
    }
    // RunLimited sets the hard CPU limit one second above the soft one: with 5 seconds, SIGXCPU
    // comes at 5 and SIGKILL at 6 if the process is still running. Other signals are handled
    // further down as failures.
    if (o.end == End::Signalled && (o.signal == SIGXCPU || o.signal == SIGKILL)) {
        v.kind = Verdict::Kind::TooCostly;
        v.detail = "stopped by its CPU-time limit";
        return v;
    }
    if (o.end == End::SpawnFailed) {
        v.detail = o.detail;
        return v;
    }
    if (o.end == End::Signalled) {
        v.detail = "verifier died of signal " + std::to_string(o.signal);
        return v;
    }
    const std::string line = FirstLine(o.output);
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    auto f = Fields(words);
    if (verb == "verified" && o.exitCode == 0) {
        // Indexing the map yields an empty string for a missing key, so a missing mode matches
        // neither name and a missing score fails ToInt.
        if ((f["mode"] == "blitz" || f["mode"] == "endless") && ToInt(f["score"], v.score) && v.score >= 0) {
            v.kind = Verdict::Kind::Verified;
            v.mode = f["mode"];
            v.detail = line;
            return v;
        }
    } else if (o.exitCode != 0) {
        v.detail = line;
        if (verb == "mismatch")
            v.kind = Verdict::Kind::Mismatch;
        else if (verb == "too-long")
            v.kind = Verdict::Kind::TooLong;
        else if (verb == "unknown-rules")
            v.kind = Verdict::Kind::UnknownRules;
        else if (verb == "unreadable")
            v.kind = Verdict::Kind::Unreadable;
        else if (verb == "too-costly")
            v.kind = Verdict::Kind::TooCostly;
        // An unknown first word leaves the kind at Broken and falls through, to get the detail
        // that also names the exit status.
        if (v.kind != Verdict::Kind::Broken) return v;
    }
    // Three cases end here: "verified" with a bad mode or score, any other word with exit status
    // 0, and an unknown word with another status. The score may already have been written, so
    // callers must look at the kind first.
    v.kind = Verdict::Kind::Broken;
    v.detail = "verifier answered '" + line + "' with exit status " + std::to_string(o.exitCode);
    return v;
}

// The settings are moved into _s first, and the pool then takes its size from _s; this relies on
// _s being declared before _pool.
ReplayVerifier::ReplayVerifier(Settings settings) : _s(std::move(settings)), _pool(_s.workers) {}

// Blocks while waiting for a worker and then for the whole run. The mode the verifier reports is
// not compared with the board here; the caller finds it in the verdict.
Verdict ReplayVerifier::Check(online::Board board, std::string_view replay) {
    const std::uint64_t cap = _s.maxSteps[board == online::Board::Blitz ? 0 : 1];
    const auto outcome =
        _pool.Run({_s.program, "--max-steps", std::to_string(cap)}, replay, _s.limits, _s.queueWait);
    if (!outcome) {
        Verdict v;
        v.kind = Verdict::Kind::Busy;
        v.detail = "no verifier worker came free";
        return v;
    }
    return ReadVerdict(*outcome);
}

} // namespace gt::server
