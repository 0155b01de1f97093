// Which of the main scene's screens is showing: the lobby or a game.
#pragma once
#include <cstdint>

enum class eLobbyPanelType : std::int32_t { Lobby = 0, InGame = 1 };
