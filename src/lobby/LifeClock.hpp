// The life refill clock: one life per five minutes since the record's life date,
// up to the cap, counted also while the game was closed. A device clock set back
// never grants a life, and a life date more than five minutes ahead of the clock
// (set back after the date was written) restarts the wait from now instead of
// keeping the player waiting for as long as the clock was moved.
#pragma once
#include "player/GameData.hpp"

#include <chrono>
#include <cstdint>
#include <string_view>

class Data;

namespace lives {

inline constexpr auto RefillPeriod = std::chrono::minutes(5);
// A life date at most this far ahead of the clock is kept (a small correction
// of the device clock); further ahead it is reset to now.
inline constexpr auto FutureTolerance = std::chrono::minutes(5);

struct Tick {
    std::int32_t granted = 0; // lives granted by this tick
    bool full = false;        // the cap is held: the countdown shows "MAX"
    bool reset = false;       // the life date lay too far ahead and was moved to now
    UtcTicks remaining{};     // time to the next life (when not full)
};

// One step of the clock at `now`: grants the lives earned since the life date
// (each saved, the date moved on by the periods granted) and says how long the
// next one takes.
Tick LobbyTimer(Data& data, UtcTime now);

// "mm:ss" of the time to the next life, fractions dropped; the buffer holds it.
std::string_view FormatCountdown(char (&buf)[16], UtcTicks remaining);

} // namespace lives
