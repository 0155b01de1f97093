// Command-line parsing for gemtide-server: every value is checked here, so the
// server never starts half-configured.
#include "server/ServerOptions.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace gt::server {
namespace {

// Accepts a whole decimal number from lo to hi, both included. On failure out is left alone, so an
// option keeps its default: "32x" and, for --workers, "0" are refused this way.
bool ParseInt(const std::string& s, int lo, int hi, int& out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool ParseSeconds(const std::string& s, double lo, double hi, double& out) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // An empty string would otherwise pass as 0, since strtod stops where it began, which is also
    // the end. strtod also reads "nan" and "inf"; a NaN makes both range comparisons false, so
    // isfinite has to refuse it.
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// "blitz=20000" or "endless=1080000".
bool ParseMaxSteps(const std::string& s, std::array<std::uint64_t, 2>& steps) {
    // One call sets one mode and leaves the other at its value, so the option can be given once
    // for each.
    const auto eq = s.find('=');
    if (eq == std::string::npos) return false;
    const std::string mode = s.substr(0, eq), value = s.substr(eq + 1);
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    // Zero is refused, and so is a minus sign, because from_chars does not accept one for an
    // unsigned type.
    if (ec != std::errc() || end != value.data() + value.size() || v == 0 || v > 100'000'000) return false;
    if (mode == "blitz")
        steps[0] = v;
    else if (mode == "endless")
        steps[1] = v;
    else
        return false;
    return true;
}

} // namespace

// The defaults in this text are copies of the initialisers in ServerOptions, and the option names
// are copies of those in the parser, so a change there must be repeated here.
const char* ServerUsage() {
    return "usage: gemtide-server --listen HOST:PORT --redis HOST:PORT [--content DIR] [options]\n"
           "  --redis-read HOST:PORT     a replica for reads (repeatable)\n"
           "  --tls-cert FILE --tls-key FILE   serve HTTPS\n"
           "  --key-file FILE            signing key (64+ hex digits, readable by the server alone)\n"
           "  --trusted-proxy ADDR[/N]   believe X-Forwarded-For from this proxy (repeatable)\n"
           "  --workers N                HTTP worker threads (default 32)\n"
           "  --verifier PROGRAM         replay checker run for every report\n"
           "  --unverified               store reports without checking their replay\n"
           "  --verify-workers N         replays checked at once (default 2)\n"
           "  --verify-timeout S         wall-clock seconds per replay (default 10)\n"
           "  --verify-cpu S             CPU seconds per replay (default 5)\n"
           "  --verify-memory MB         address space per replay, 0 for none (default 512)\n"
           "  --verify-queue-wait S      seconds a report waits for a worker (default 5)\n"
           "  --max-steps MODE=N         longest game per mode in 1/60 s steps\n"
           "                             (default blitz=20000, endless=1080000)\n"
           "  --rate-player N            signed requests per player per minute (default 120, 0 off)\n"
           "  --rate-address N           writes per client address per minute (default 600, 0 off)\n"
           "  --rate-signin N            new players per client address per minute (default 20, 0 off)\n"
           "  --rate-read N              reads per client address per second (default 50, 0 off)\n"
           "  --clock-skew S             accepted clock difference of a signed request (default 300)\n"
           "  --access-log               one line per request on standard error\n";
}

// Stops at the first problem and describes it in error. The options may then be half filled, so
// the caller must look at help and error before using them.
ServerOptionsResult ParseServerOptions(const std::vector<std::string>& args) {
    ServerOptionsResult r;
    ServerOptions& o = r.options;
    // Set to the result of parsing each address. They record that an option was given, which the
    // final checks need.
    bool haveListen = false, haveRedis = false;

    // Options that take one value, each with its own check.
    using Setter = std::function<bool(const std::string&)>;
    // Each helper below builds a setter that holds a reference to one field of o. The setters live
    // in the local map and are gone when this function returns, so the references stay valid. A
    // value that does not parse leaves the endpoint as it was.
    const auto endpoint = [](Endpoint& e, PortZero zero) {
        return [&e, zero](const std::string& v) {
            auto p = ParseEndpoint(v, zero);
            if (p) e = *p;
            return p.has_value();
        };
    };
    // The field is written even for an empty value, but the false result then ends the parse with
    // an error.
    const auto text = [](std::string& s) {
        return [&s](const std::string& v) {
            s = v;
            return !v.empty();
        };
    };
    const auto integer = [](int& i, int lo, int hi) {
        return [&i, lo, hi](const std::string& v) { return ParseInt(v, lo, hi, i); };
    };
    const auto seconds = [](double& d, double lo, double hi) {
        return [&d, lo, hi](const std::string& v) { return ParseSeconds(v, lo, hi, d); };
    };
    // An option listed here takes exactly one value, and its setter returns false to refuse it.
    // Giving such an option again replaces the earlier value, except for --redis-read and
    // --trusted-proxy, which append to a list. Options without a value are handled in the loop
    // below.
    const std::map<std::string, Setter> valued = {
        {"--listen",
         [&](const std::string& v) { return (haveListen = endpoint(o.listen, PortZero::Allowed)(v)); }},
        {"--redis",
         [&](const std::string& v) { return (haveRedis = endpoint(o.redis, PortZero::Refused)(v)); }},
        {"--redis-read",
         [&](const std::string& v) {
             auto p = ParseEndpoint(v);
             if (p) o.redisReads.push_back(*p);
             return p.has_value();
         }},
        {"--content", text(o.contentDir)},
        {"--tls-cert", text(o.tlsCert)},
        {"--tls-key", text(o.tlsKey)},
        {"--key-file", text(o.keyFile)},
        {"--trusted-proxy",
         [&](const std::string& v) {
             o.trustedProxies.push_back(v);
             return !v.empty();
         }},
        {"--workers", integer(o.workers, 1, 1024)},
        {"--verifier", text(o.verifier)},
        {"--verify-workers", integer(o.verifyWorkers, 1, 256)},
        {"--verify-timeout", seconds(o.verifyTimeout, 0.1, 3600)},
        {"--verify-cpu", integer(o.verifyCpu, 1, 3600)},
        {"--verify-memory", integer(o.verifyMemoryMb, 0, 1 << 20)},
        {"--verify-queue-wait", seconds(o.verifyQueueWait, 0, 3600)},
        {"--max-steps", [&](const std::string& v) { return ParseMaxSteps(v, o.maxSteps); }},
        {"--rate-player", integer(o.ratePlayer, 0, 1'000'000'000)},
        {"--rate-address", integer(o.rateAddress, 0, 1'000'000'000)},
        {"--rate-signin", integer(o.rateSignIn, 0, 1'000'000'000)},
        {"--rate-read", integer(o.rateRead, 0, 1'000'000'000)},
        {"--clock-skew", integer(o.clockSkew, 1, 86'400)},
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Returns before the checks for required options, so help works without an address. An
        // error in an earlier argument is still reported instead.
        if (a == "--help" || a == "-h") {
            r.help = true;
            return r;
        }
        if (a == "--unverified") {
            o.unverified = true;
            continue;
        }
        if (a == "--access-log") {
            o.accessLog = true;
            continue;
        }
        // Names must match exactly: "--workers=8" is an unknown option, while "--workers" followed
        // by "8" is found.
        const auto it = valued.find(a);
        if (it == valued.end()) {
            r.error = "unknown option '" + a + "'";
            return r;
        }
        if (i + 1 >= args.size()) {
            r.error = a + " needs a value";
            return r;
        }
        // The increment takes the next argument as the value whatever it looks like, so "--content
        // --access-log" names a folder "--access-log". After the call i stands on the value, which
        // the message then quotes, while a still refers to the option's name.
        if (!it->second(args[++i])) {
            r.error = "bad value for " + a + ": '" + args[i] + "'";
            return r;
        }
    }

    // These checks involve several options or missing ones, so they wait until all arguments are
    // read; the first that fails gives the message. The TLS test compares two empty() results,
    // which differ when just one file is set. Giving neither --verifier nor --unverified passes.
    if (!haveListen)
        r.error = "--listen HOST:PORT is required";
    else if (!haveRedis)
        r.error = "--redis HOST:PORT is required";
    else if (o.tlsCert.empty() != o.tlsKey.empty())
        r.error = "--tls-cert and --tls-key go together";
    else if (!o.verifier.empty() && o.unverified)
        r.error = "--verifier and --unverified exclude each other";
    return r;
}

} // namespace gt::server
