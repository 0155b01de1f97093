// Test-only runs of the real program that prove a crash never costs the player's
// record: one saves a changing record over and over and acknowledges each save
// (a script kills it at random moments), the other loads what a killed run left.
#pragma once
#include "app/Options.hpp"
#include "player/GameData.hpp"

#include <cstdint>
#include <iosfwd>

// The record of the n-th save: every member follows from n, so a torn record or a
// mix of two saves cannot pass for any save.
GameData StressRecord(std::uint32_t n);

// Prints "loaded <n>" (the save found at start, 0 for none), then "saved <n>"
// after each completed save, each line flushed before the next save begins.
int RunSaveStress(const Options& options, std::ostream& out);
// Prints "record <n>" for the n-th save, "record none" without a record, or
// "record damaged ..." / "record foreign ..." (exit code 1) for anything else.
int RunCheckRecord(std::ostream& out);
