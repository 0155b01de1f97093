// gemtide-server's command line. The first form is fixed so scripts can rely on
// it: --listen HOST:PORT --redis HOST:PORT [--content DIR]; everything else is an
// optional extra with a safe default. Kept apart from main() so it can be tested.
#pragma once
#include "server/Endpoint.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gt::server {

struct ServerOptions {
    Endpoint listen;                  // port 0: the system picks one (printed at start)
    Endpoint redis;                   // the primary: every write goes here
    std::vector<Endpoint> redisReads; // replicas for reads; the primary when empty or all down
    std::string contentDir;           // the more-games catalogue folder, served under /content/

    std::string tlsCert, tlsKey;             // both set: HTTPS
    std::string keyFile;                     // the signing key; empty: kept in Redis (see README)
    std::vector<std::string> trustedProxies; // addresses or prefixes whose X-Forwarded-For is believed
    int workers = 32; // HTTP worker threads: one per open connection; reports wait for replay checks

    // Replay verification. Reports are refused unless a verifier is given or
    // --unverified says, explicitly, that they are stored as claimed.
    std::string verifier;
    bool unverified = false;
    int verifyWorkers = 2;        // replays checked at once
    double verifyTimeout = 10.0;  // wall-clock seconds per replay before the worker is killed
    int verifyCpu = 5;            // CPU seconds per replay (setrlimit)
    int verifyMemoryMb = 512;     // address space per replay (setrlimit); 0: no limit
    double verifyQueueWait = 5.0; // seconds a report waits for a free worker
    std::array<std::uint64_t, 2> maxSteps{20'000, 1'080'000}; // per board (blitz, endless), 1/60 s steps

    // Rate limits; 0 switches one off.
    int ratePlayer = 120;  // signed requests per player per minute
    int rateAddress = 600; // writes per client address per minute
    int rateSignIn = 20;   // new players per client address per minute
    int rateRead = 50;     // reads per client address per second, per server process
    int clockSkew = 300;   // seconds a signed request's time may differ from ours
    bool accessLog = false;
};

struct ServerOptionsResult {
    ServerOptions options;
    bool help = false;
    std::string error; // empty when the command line is good
};

ServerOptionsResult ParseServerOptions(const std::vector<std::string>& args);
const char* ServerUsage();

} // namespace gt::server
