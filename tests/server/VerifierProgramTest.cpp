// The real replay checker (gemtide-verify) behind the server's verifier: a bot
// game of each mode recorded by the game program is verified with its score, a
// tampered one is a mismatch at the turn that was changed, other rules and bad
// text are named as such, and a game longer than the board allows is refused
// without being played out.
#include "server/ReplayVerifier.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <stdlib.h>

namespace {

using namespace gt::server;
using Kind = Verdict::Kind;

// A bot game of `mode` recorded by the game program with the rules of this
// build (its first game, in a folder of this process), once per mode and run.
std::string Recorded(const std::string& mode) {
    static std::map<std::string, std::string> games;
    if (auto it = games.find(mode); it != games.end()) return it->second;
    std::string folder = (std::filesystem::path(testing::TempDir()) / "verifier-XXXXXX").string();
    if (!mkdtemp(folder.data())) return {};
    const std::filesystem::path file = std::filesystem::path(folder) / (mode + ".replay");
    const std::string command = std::string("'") + GEMTIDE_GAME_PROGRAM + "' --headless --mode " + mode +
                                " --seed 9 --bot --seconds 400 --record '" + file.string() + "' >/dev/null";
    std::string text;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        text = read.str();
    }
    std::filesystem::remove_all(folder);
    return games[mode] = text;
}

// The deployment's limits, except where a sanitizer's shadow memory cannot live under them.
ReplayVerifier::Settings Deployed() {
    ReplayVerifier::Settings s;
    s.program = GEMTIDE_VERIFY_PROGRAM;
    s.workers = 2;
    s.limits.wallClock = std::chrono::milliseconds(60'000);
    s.limits.cpuSeconds = 30;
#if !defined(__SANITIZE_ADDRESS__)
    s.limits.addressSpaceBytes = std::size_t{512} << 20;
#endif
    return s;
}

// "<step> end <score>": the score the replay's last line claims.
std::int64_t ClaimedScore(const std::string& replay) {
    const auto end = replay.rfind(" end ");
    return std::stoll(replay.substr(end + 5));
}

// The same text with the hash of turn `turn` changed in its last digit.
std::string WithTurnChanged(std::string replay, int turn) {
    const std::string key = " turn " + std::to_string(turn) + " ";
    const auto at = replay.find(key);
    if (at == std::string::npos) return {};
    const auto digit = replay.find('\n', at) - 1;
    replay[digit] = replay[digit] == '0' ? '1' : '0';
    return replay;
}

TEST(VerifierProgram, ARecordedGameIsVerifiedWithItsScore) {
    ReplayVerifier verifier(Deployed());
    for (const auto& [board, mode] :
         {std::pair{gt::online::Board::Blitz, "blitz"}, {gt::online::Board::Endless, "endless"}}) {
        SCOPED_TRACE(mode);
        const std::string replay = Recorded(mode);
        ASSERT_FALSE(replay.empty());
        const Verdict v = verifier.Check(board, replay);
        EXPECT_EQ(v.kind, Kind::Verified) << v.detail;
        EXPECT_EQ(v.mode, mode);
        EXPECT_EQ(v.score, ClaimedScore(replay));
    }
}

TEST(VerifierProgram, TamperingIsCaughtAndNamed) {
    ReplayVerifier verifier(Deployed());
    const std::string replay = Recorded("blitz");
    ASSERT_NE(replay.find(" turn 7 "), std::string::npos) << "a recorded game of at least 7 turns";

    const Verdict changed = verifier.Check(gt::online::Board::Blitz, WithTurnChanged(replay, 7));
    EXPECT_EQ(changed.kind, Kind::Mismatch);
    EXPECT_EQ(changed.detail, "mismatch turn=7");

    // A higher score claimed at the end, with every turn left as it was.
    std::string inflated = replay;
    inflated.insert(inflated.rfind(" end ") + 5, "9");
    const Verdict claim = verifier.Check(gt::online::Board::Blitz, inflated);
    EXPECT_EQ(claim.kind, Kind::Mismatch) << claim.detail;

    std::string otherRules = replay;
    otherRules.replace(otherRules.find("rules "),
                       otherRules.find('\n', otherRules.find("rules ")) - otherRules.find("rules "),
                       "rules 999");
    const Verdict rules = verifier.Check(gt::online::Board::Blitz, otherRules);
    EXPECT_EQ(rules.kind, Kind::UnknownRules);
    EXPECT_EQ(rules.detail, "unknown-rules version=999");

    const Verdict garbage = verifier.Check(gt::online::Board::Blitz, "{\"score\": 1000000}\n");
    EXPECT_EQ(garbage.kind, Kind::Unreadable);
}

TEST(VerifierProgram, TheServersStepCapIsKept) {
    ReplayVerifier::Settings s = Deployed();
    s.maxSteps = {1000, 1000};
    ReplayVerifier verifier(s);
    const std::string replay = Recorded("blitz");
    ASSERT_FALSE(replay.empty());
    const Verdict v = verifier.Check(gt::online::Board::Blitz, replay);
    EXPECT_EQ(v.kind, Kind::TooLong) << v.detail;
}

} // namespace
