// A game is a pure function of its seed and its inputs: the same with effects
// running or switched off, drawn or not drawn, and with other games running in
// the same process, side by side in two worlds on one thread or on two threads.
#include "app/HeadlessGame.hpp"
#include "platform/Random.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

struct Game {
    const char* name;
    Options::Mode mode;
    std::uint64_t seed;
    int frames;
};
// Long enough for items, compositions and their lightning (Blitz) and for a
// board running out of moves (Endless).
const Game kBlitz{"blitz, seed 7, 60 s", Options::Mode::Blitz, 7, 60 * 60};
const Game kEndless{"endless, seed 5, 40 s", Options::Mode::Endless, 5, 40 * 60};

HeadlessGame::Settings SettingsOf(const Game& g) {
    HeadlessGame::Settings s;
    s.mode = g.mode;
    s.seed = g.seed;
    return s;
}

std::string PlayAlone(const Game& g, HeadlessGame::Settings s, bool drawEveryFrame = false) {
    HeadlessGame game(std::move(s));
    EXPECT_TRUE(game.Ok());
    for (int f = 0; f < g.frames; ++f)
        game.Step(drawEveryFrame);
    return game.Summary();
}

// True when the game's presentation stream has been drawn from (effects ran).
bool PresentationWasUsed(HeadlessGame& game, std::uint64_t seed) {
    gt::RandomStreams fresh;
    fresh.SeedAll(seed);
    gt::WorldScope scope(game.World());
    return gt::Random::Presentation().Next() != fresh.presentation.Next();
}

} // namespace

TEST(Worlds, EffectsOnOrOffPlayTheSameGame) {
    for (const Game& g : {kBlitz, kEndless}) {
        SCOPED_TRACE(g.name);
        HeadlessGame withFx(SettingsOf(g));
        for (int f = 0; f < g.frames; ++f)
            withFx.Step();
        EXPECT_TRUE(PresentationWasUsed(withFx, g.seed))
            << "the effects must have run for this to mean anything";

        HeadlessGame::Settings off = SettingsOf(g);
        off.effects = false;
        EXPECT_EQ(withFx.Summary(), PlayAlone(g, off));
    }
}

TEST(Worlds, DrawingEveryFramePlaysTheSameGameAsDrawingNothing) {
    // A small frame keeps the software drawing of every frame quick.
    const Game shortBlitz{"blitz, seed 7, 10 s", Options::Mode::Blitz, 7, 10 * 60};
    HeadlessGame::Settings plain = SettingsOf(shortBlitz), drawn = SettingsOf(shortBlitz);
    plain.width = drawn.width = 180;
    plain.height = drawn.height = 320;
    drawn.drawing = true;
    EXPECT_EQ(PlayAlone(shortBlitz, plain), PlayAlone(shortBlitz, drawn, true));
}

TEST(Worlds, TwoGamesSideBySideOnOneThreadPlayAsEachAlone) {
    const std::string blitzAlone = PlayAlone(kBlitz, SettingsOf(kBlitz));
    const std::string endlessAlone = PlayAlone(kEndless, SettingsOf(kEndless));
    EXPECT_NE(blitzAlone, endlessAlone);

    // Two boards in one process, stepped in turn: a block removed on one must
    // never land on the other, nor a random number drawn by one shift the other.
    HeadlessGame blitz(SettingsOf(kBlitz));
    HeadlessGame endless(SettingsOf(kEndless));
    for (int f = 0; f < std::max(kBlitz.frames, kEndless.frames); ++f) {
        if (f < kBlitz.frames) blitz.Step();
        if (f < kEndless.frames) endless.Step();
    }
    EXPECT_EQ(blitz.Summary(), blitzAlone);
    EXPECT_EQ(endless.Summary(), endlessAlone);

    // The same game twice at once gives the same line twice.
    HeadlessGame a(SettingsOf(kEndless)), b(SettingsOf(kEndless));
    for (int f = 0; f < kEndless.frames; ++f) {
        a.Step();
        b.Step();
    }
    EXPECT_EQ(a.Summary(), endlessAlone);
    EXPECT_EQ(b.Summary(), endlessAlone);
}

TEST(Worlds, TwoGamesOnTwoThreadsAtOncePlayAsOneAfterTheOther) {
    const std::string blitzAlone = PlayAlone(kBlitz, SettingsOf(kBlitz));
    const std::string endlessAlone = PlayAlone(kEndless, SettingsOf(kEndless));

    std::string blitzThreaded, endlessThreaded, blitzAgain;
    std::thread t1([&] { blitzThreaded = PlayAlone(kBlitz, SettingsOf(kBlitz)); });
    std::thread t2([&] { endlessThreaded = PlayAlone(kEndless, SettingsOf(kEndless)); });
    std::thread t3([&] { blitzAgain = PlayAlone(kBlitz, SettingsOf(kBlitz)); });
    t1.join();
    t2.join();
    t3.join();
    EXPECT_EQ(blitzThreaded, blitzAlone);
    EXPECT_EQ(endlessThreaded, endlessAlone);
    EXPECT_EQ(blitzAgain, blitzAlone);
}
