// The two online leaderboards, one per game mode, by the names the server's
// addresses use (/v1/boards/blitz/..., /v1/boards/endless/...).
#pragma once
#include <optional>
#include <string_view>

namespace gt::online {

enum class Board { Blitz, Endless };

inline constexpr std::string_view BoardName(Board b) {
    return b == Board::Blitz ? "blitz" : "endless";
}

inline std::optional<Board> ParseBoard(std::string_view name) {
    if (name == "blitz") return Board::Blitz;
    if (name == "endless") return Board::Endless;
    return std::nullopt;
}

// Scores are the game's 32-bit score, never negative.
inline constexpr long long kMaxScore = 2147483647;

} // namespace gt::online
