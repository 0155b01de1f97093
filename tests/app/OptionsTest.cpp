// The fixed command line: what each form means, and the mistakes it refuses.
#include "app/Options.hpp"
#include "board/BoardTypes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Hands argument lists straight to ParseOptions and inspects the result: error stays empty for a
// command line it accepts and carries text for one it refuses, while options holds the values
// read. Derived answers such as GameMode() and HeadlessFrames() are asked of the options
// afterwards. The tests share no state, so they can run in any order.
TEST(Options, NoArgumentsOpensTheWindowInBlitz) {
    const auto r = ParseOptions({});
    ASSERT_TRUE(r.error.empty());
    EXPECT_FALSE(r.options.headless);
    EXPECT_EQ(r.options.GameMode(), eGameMode::Blitz);
    EXPECT_FALSE(r.options.seed);
}

TEST(Options, TheHeadlessBotRunReadsEveryPart) {
    // --screenshot-every takes two values, the interval 30 and the folder shots, while --size
    // packs both measures into one.
    const auto r =
        ParseOptions({"--headless", "--mode", "endless", "--seed", "42", "--bot", "--seconds", "12.5",
                      "--screenshot", "out.png", "--screenshot-every", "30", "shots", "--size", "360x640"});
    ASSERT_TRUE(r.error.empty()) << r.error;
    const Options& o = r.options;
    EXPECT_TRUE(o.headless && o.bot);
    EXPECT_EQ(o.GameMode(), eGameMode::Endless);
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.HeadlessFrames(), 750u); // 12.5 s at 60 frames a second
    EXPECT_EQ(o.screenshot, "out.png");
    EXPECT_EQ(o.screenshotEvery, 30u);
    EXPECT_EQ(o.screenshotDir, "shots");
    EXPECT_EQ(o.width, 360);
    EXPECT_EQ(o.height, 640);

    // Five seconds alone would give 5 * 60 = 300 frames, so a 7 can only come from --frames.
    const auto f = ParseOptions({"--headless", "--seconds", "5", "--frames", "7"});
    EXPECT_EQ(f.options.HeadlessFrames(), 7u); // a frame count wins over seconds
}

TEST(Options, RefusesWhatItCannotDo) {
    // Each inner list is a whole command line that must be refused. At 60 frames a second a day is
    // 86400 * 60 = 5184000 frames, so 86401 seconds and 5184001 frames are each one past the
    // limit. 18446744073709551615 is the largest 64-bit unsigned number, and the entry after it no
    // longer fits that type.
    const std::vector<std::vector<std::string>> bad = {
        {"--mode"},
        {"--mode", "arcade"},
        {"--seed", "-3"},
        {"--seed", "12abc"},
        {"--headless", "--seconds", "soon"},
        {"--headless", "--seconds", "-1"},
        {"--headless", "--screenshot-every", "10"},
        {"--headless", "--screenshot-every", "0", "dir"},
        {"--size", "720"},
        {"--size", "4x4"},
        {"--screenshot", "a.png"}, // a window has no screenshot option
        {"--headless", "--quit-after", "3"},
        {"--quit-after", "0"},
        {"--max-fps", "0"},
        {"--max-fps", "1001"},
        {"--max-fps", "fast"},
        {"--headless", "--max-fps", "30"},
        {"--fullscreen"},
        // Runs that would never end, and names that are no names.
        {"--headless", "--seconds", "1e300"},
        {"--headless", "--seconds", "86401"},
        {"--headless", "--seconds", "inf"},
        {"--headless", "--frames", "18446744073709551615"},
        {"--headless", "--frames", "18446744073709551616"},
        {"--headless", "--frames", "5184001"},
        {"--headless", "--screenshot", ""},
        {"--headless", "--script", ""},
        {"--headless", "--screenshot-every", "10", ""},
        // The record checks are runs of their own.
        {"--save-stress", "--bot"},
        {"--save-stress", "--check-record"},
        {"--check-record", "--saves", "3"},
        {"--saves", "3"},
        {"--save-stress", "--saves", "0"},
    };
    for (const auto& args : bad) {
        // The joined line only labels a failure; ParseOptions gets the separate arguments, so an
        // empty one still reaches it as an argument.
        std::string line;
        for (const auto& a : args)
            line += a + " ";
        SCOPED_TRACE(line);
        EXPECT_FALSE(ParseOptions(args).error.empty());
    }
}

TEST(Options, AcceptsTheLimitsAndTheRecordChecks) {
    // The limit itself is allowed, and both routes reach it: 86400 seconds times 60 is the same
    // 5184000 that --frames names directly.
    EXPECT_EQ(ParseOptions({"--headless", "--seconds", "86400"}).options.HeadlessFrames(),
              Options::MaxFrames);
    EXPECT_EQ(ParseOptions({"--headless", "--frames", "5184000"}).options.HeadlessFrames(),
              Options::MaxFrames);
    // In the window --temp-prefs plays on a copy of the record.
    const auto window = ParseOptions({"--temp-prefs"});
    EXPECT_TRUE(window.error.empty()) << window.error;
    EXPECT_TRUE(window.options.tempPrefs);
    // Zero in the field means no cap, while an explicit --max-fps 0 is among the refused lines
    // above.
    EXPECT_EQ(window.options.maxFps, 0) << "no cap unless asked";
    EXPECT_EQ(ParseOptions({"--max-fps", "30"}).options.maxFps, 30);
    // --saves is accepted here because --save-stress comes with it; alone it is refused.
    const auto stress = ParseOptions({"--save-stress", "--saves", "5"});
    EXPECT_TRUE(stress.error.empty()) << stress.error;
    EXPECT_TRUE(stress.options.saveStress);
    EXPECT_EQ(stress.options.saves, 5u);
    EXPECT_TRUE(ParseOptions({"--check-record"}).options.checkRecord);
}

TEST(Options, HelpNamesEveryOption) {
    const std::string help = HelpText();
    // The space after --screenshot matters: without it the text of --screenshot-every would
    // satisfy the search even if the shorter option were absent from the help.
    for (const char* opt :
         {"--help", "--headless", "--mode", "--seed", "--bot", "--seconds", "--frames", "--screenshot ",
          "--screenshot-every", "--script", "--size", "--quit-after", "--no-vsync", "--max-fps",
          "--temp-prefs", "--save-stress", "--saves", "--check-record", "score=<n> moves=<n> turns=<n>"})
        EXPECT_NE(help.find(opt), std::string::npos) << opt;
    EXPECT_TRUE(ParseOptions({"--help"}).options.help);
}

} // namespace
