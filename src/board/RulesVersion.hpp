// The version of the game's rules. Raise it with every change that makes the
// same seed and input play differently (board, items, timings, scoring), and
// re-record the golden replays under tests/replay/ in the same commit: replays
// and the online verifier refuse games recorded with other rules.
#pragma once

inline constexpr int RulesVersion = 1;
