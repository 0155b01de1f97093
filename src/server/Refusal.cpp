// The table of refusals.
#include "server/Refusal.hpp"

#include <array>

namespace gt::server {

// The enumerator's number is the row index, so the rows must stand in the order of the enum in
// Refusal.hpp: Refusal::TooBig has the value 2 and gets the third row, "too-big" with status 413.
// A reason inserted in the middle of the enum needs its row at the same place here. The returned
// reference points into static storage and stays valid after the call.
const RefusalInfo& Describe(Refusal r) {
    static constexpr std::array<RefusalInfo, 23> kTable = {{
        {"unsigned", 401, "this request must be signed"},
        {"malformed", 400, "malformed request"},
        {"too-big", 413, "the request is too large"},
        {"stale", 401, "the request's time is too far from the server's clock"},
        {"forged", 401, "bad signature"},
        {"replayed", 401, "this request was already received"},
        {"unknown-player", 401, "unknown player"},
        {"rate-player", 429, "too many requests from this player; try again in a minute"},
        {"rate-address", 429, "too many requests from this address; try again in a minute"},
        {"rate-signin", 429, "too many new players from this address; try again in a minute"},
        {"rate-read", 429, "too many reads from this address; slow down"},
        {"report-id", 400, "the report's id is not the hash of its replay"},
        {"taken", 409, "this game was already reported by another player"},
        {"wrong-board", 422, "the replay is of another mode than this board"},
        {"replay-mismatch", 422, "the replay does not reach the reported score"},
        {"replay-too-long", 422, "the replay is longer than a game of this mode can last"},
        {"replay-too-big", 413, "the replay is larger than any game's"},
        {"unknown-rules", 426, "update the game"},
        {"replay-unreadable", 422, "the replay cannot be read"},
        {"replay-too-costly", 422, "the replay could not be checked within its limits"},
        {"verifier-busy", 503, "too many scores are being checked; try again shortly"},
        {"verifier-failed", 500, "the replay could not be checked"},
        {"no-verifier", 503, "this server checks no replays and stores no scores"},
    }};
    // NoVerifier has the value 22, and 22 + 1 matches the 23 slots declared above. This compares
    // sizes, not the order of the rows.
    static_assert(kTable.size() == static_cast<std::size_t>(Refusal::NoVerifier) + 1, "one row per refusal");
    // The index is not range-checked, so r must be one of the declared enumerators.
    return kTable[static_cast<std::size_t>(r)];
}

} // namespace gt::server
