// The refill clock's step: catch up on the periods that passed, keep the
// remainder of the current one, and never trust a clock that went backwards.
#include "lobby/LifeClock.hpp"

#include "platform/Log.hpp"
#include "player/Data.hpp"

#include <algorithm>
#include <fmt/format.h>

namespace lives {

Tick LobbyTimer(Data& data, UtcTime now) {
    Tick tick;
    if (data.LifeCnt() >= GameData::MaxLife) {
        tick.full = true;
        return tick;
    }
    if (data.LifeDate() > now + FutureTolerance) {
        // The device clock was set back after the date was written: the wait
        // starts again from now rather than lasting as long as the clock moved.
        gt::Log("LifeClock : the life date {} lies ahead of the clock {}; the wait restarts now",
                FormatUtcIso(data.LifeDate()), FormatUtcIso(now));
        data.SetLifeDate(now);
        tick.reset = true;
    }
    UtcTicks elapsed = now - data.LifeDate();
    // A date slightly ahead of the clock grants nothing until the clock passes it.
    const std::int64_t periods = elapsed.count() > 0 ? elapsed / RefillPeriod : 0;
    if (periods > 0) {
        const std::int32_t room = GameData::MaxLife - data.LifeCnt();
        const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(periods, room));
        data.SetLives(data.LifeCnt() + n,
                      data.LifeDate() + n * std::chrono::duration_cast<UtcTicks>(RefillPeriod));
        tick.granted = n;
        elapsed = now - data.LifeDate();
    }
    tick.full = data.LifeCnt() >= GameData::MaxLife;
    tick.remaining = std::chrono::duration_cast<UtcTicks>(RefillPeriod) - elapsed;
    return tick;
}

std::string_view FormatCountdown(char (&buf)[16], UtcTicks remaining) {
    const auto whole =
        std::chrono::duration_cast<std::chrono::seconds>(std::max(remaining, UtcTicks::zero()));
    const auto minutes = whole.count() / 60;
    const auto seconds = whole.count() % 60;
    const auto end = fmt::format_to_n(buf, sizeof buf - 1, "{:02}:{:02}", minutes, seconds);
    return {buf, end.size};
}

} // namespace lives
