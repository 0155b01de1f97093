// A fingerprint of the board between turns: every cell's colour and item, the
// committed score and the move count. Replays keep one per turn; two games
// that went the same way have the same fingerprints.
#pragma once
#include <cstdint>

class GameManager;

std::uint64_t BoardHash(const GameManager& gm);
