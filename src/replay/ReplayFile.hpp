// One recorded game as data, and its file: a small line-based text that a
// person can read and diff. The reader is strict (every line checked, sizes
// capped), because replays also come from players' machines to the server.
//
// The file, version 1:
//   gemtide-replay 1               format version (first line)
//   rules <n>                      the rules the game was played with
//   mode blitz|endless
//   seed <n>                       the game's seed (its rules stream)
//   set <name> <value>             a setting that changes play (blitz-seconds)
//   screen <w> <h>                 the window it was played in, in pixels
//   <step> <event> ...             then the game, one event a line, in step order
// Steps count the game's logical 1/60 s steps from 0, the first step after the
// game started. Events:
//   press|move|release <x> <y>     the pointer as the game saw it, in 1/256 cell
//   key <name>                     a key pressed in that step
//   focus-lost                     the window lost the focus (or went to the background)
//   answer <name> <value>          the player's answer to the interface
//   arrive <name> <value>          an asynchronous result (an ad's reward)
//   turn <n> <hash>                the board after turn n (16 hex digits)
//   end <score> | left <score>     the game ended, or was left unfinished (last line)
#pragma once
#include "platform/Input.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

inline constexpr int FormatVersion = 1;
// Pointer positions are kept in these fractions of a cell.
inline constexpr int PositionScale = 256;

enum class Mode : std::uint8_t { Blitz, Endless };
std::string_view ModeName(Mode m);

struct Event {
    enum class Kind : std::uint8_t { Press, Move, Release, Key, FocusLost, Answer, Arrive, Turn, End, Left };
    std::uint64_t step = 0;
    Kind kind = Kind::Move;
    std::int32_t x = 0, y = 0;   // Press, Move, Release: world position in 1/PositionScale cell
    gt::Key key = gt::Key::Back; // Key
    std::uint8_t name = 0;       // Answer, Arrive: index into Replay::names
    std::int64_t value = 0;      // Answer, Arrive: the value; Turn: the turn number; End, Left: the score
    std::uint64_t hash = 0;      // Turn

    bool operator==(const Event&) const = default;
};

struct Settings {
    float blitzSeconds = 60.0f; // length of a Blitz game
    bool operator==(const Settings&) const = default;
};

struct Replay {
    int rules = 0;
    Mode mode = Mode::Blitz;
    std::uint64_t seed = 0;
    Settings settings;
    int screenWidth = 0, screenHeight = 0;
    std::vector<std::string> names; // of answers and arrivals, in order of first use
    std::vector<Event> events;

    // The index of `name` in `names`, added if new; nothing past the table's cap.
    std::optional<std::uint8_t> NameIndex(std::string_view name);
    // The last event when it ends the game (End or Left), else null.
    const Event* Ending() const;
    int Turns() const;

    bool operator==(const Replay&) const = default;
};

// Names of answers and arrivals: 1 to 32 of a-z, 0-9 and '-'; at most 64 of them.
bool ValidName(std::string_view name);
inline constexpr std::size_t MaxNames = 64;
// The reader's caps.
inline constexpr std::size_t MaxFileBytes = 16u << 20;
inline constexpr std::uint64_t MaxStep = 1ull << 40;
inline constexpr std::int32_t MaxCoordinate = 1 << 24;

std::string Write(const Replay& r);
// The replay in `text`, or nothing with the first fault (and its line) in `error`.
std::optional<Replay> Read(std::string_view text, std::string* error = nullptr);

} // namespace replay
