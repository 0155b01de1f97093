// Every way the server turns a request down: the reason it is counted under in
// Redis, its HTTP status, and the message the game shows or logs.
#pragma once
#include <string_view>

namespace gt::server {

enum class Refusal {
    Unsigned,       // a signed operation without its signature headers
    Malformed,      // headers or body the protocol does not allow
    TooBig,         // a request body larger than any the protocol needs
    Stale,          // the signed time is too far from ours
    Forged,         // the signature does not match
    Replayed,       // the nonce was already used
    UnknownPlayer,  // signed by a player id we have no record of
    RatePlayer,     // too many signed requests from one player
    RateAddress,    // too many writes from one address
    RateSignIn,     // too many new players from one address
    RateRead,       // too many reads from one address
    ReportId,       // the report's id is not the hash of its replay
    Taken,          // another player already reported this game
    WrongBoard,     // the replay is of the other mode
    ReplayMismatch, // the replay diverges or reaches another score
    ReplayTooLong,  // longer than the mode's cap
    ReplayTooBig,   // more text than any game of a mode can record
    UnknownRules,   // recorded with rules this server does not know
    ReplayUnreadable,
    ReplayTooCostly, // the check ran into its CPU, memory or time limit
    VerifierBusy,
    VerifierFailed,
    NoVerifier, // this server checks no replays, so it stores no scores
};

struct RefusalInfo {
    std::string_view reason; // the counter's name in Redis
    int status;
    std::string_view message;
};

const RefusalInfo& Describe(Refusal r);

} // namespace gt::server
