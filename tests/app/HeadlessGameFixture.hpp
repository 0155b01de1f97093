// A whole game on the headless backend for tests that play it by hand: the app's
// main scene with the game's own rules, its record and leaderboards in a folder
// of their own, no bot; the test steps frames until what it waits for holds.
#pragma once
#include "app/HeadlessGame.hpp"
#include "board/GameManager.hpp"
#include "platform/World.hpp"
#include "popups/PopupContainer.hpp"
#include "popups/UIManager.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

struct HeadlessGameFixture : ::testing::Test {
    std::unique_ptr<HeadlessGame> game;
    std::optional<gt::WorldScope> scope;

    // A new game of `mode` from `seed`, in place of the one running.
    void Start(Options::Mode mode = Options::Mode::Blitz, std::uint64_t seed = 11) {
        scope.reset();
        game.reset();
        HeadlessGame::Settings s;
        s.mode = mode;
        s.seed = seed;
        s.bot = false;
        s.tempPrefs = true;
        game = std::make_unique<HeadlessGame>(std::move(s));
        ASSERT_TRUE(game->Ok());
        scope.emplace(game->World());
    }
    void TearDown() override {
        scope.reset();
        game.reset();
    }

    GameManager& Gm() { return *GameManager::Inst; }
    PopupContainer& Popups() { return *UIManager::Inst->Popup(); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            game->Step();
    }
    // Steps until `done` holds; `wall` gives threads (the ad network) a moment per frame.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 60 * 30, bool wall = false) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Step();
            if (wall) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
};
