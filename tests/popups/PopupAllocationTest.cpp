// Popups cost nothing in steady play: once each has been shown, opening and
// closing it again allocates nothing (texts, callbacks, the stack, the pop-in,
// drawing it), and drawn frames with a popup open allocate nothing.
#include "AllocationCounter.hpp"
#include "app/Assembly.hpp"
#include "board/GameManager.hpp"
#include "platform/Random.hpp"
#include "platform/World.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "player/Data.hpp"
#include "popups/PopupContainer.hpp"
#include "services/ads/AdsManager.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct PopupAllocationTest : ::testing::Test {
    gt::World world;
    gt::WorldScope scope{world};
    // A small window: what is measured does not depend on its size, and it draws quickly.
    std::unique_ptr<gt::HeadlessBackend> backend =
        std::make_unique<gt::HeadlessBackend>(gt::HeadlessBackend::Options{360, 640, 1.0f / 60.0f, false});
    std::unique_ptr<Assembly> game;
    int answers = 0;

    void SetUp() override {
        gt::Random::Seed(3);
        game = std::make_unique<Assembly>(Assembly::Config{"", nullptr, false, nullptr});
        backend->SetScene(game->World(), game->Canvas());
        // No board under the popups: its own drawing (a pulsing hint) is the board's cost, not theirs.
        Frames(30, gt::HeadlessBackend::Draw::No);
        // The ad network loads its ads at start on its own thread; that is done before counting.
        const auto loaded = [] {
            return AdsManager::Inst && AdsManager::Inst->IsInterstitialLoaded() &&
                   AdsManager::Inst->IsRewardedLoaded(eRewardedAdType::LobbyAds) &&
                   AdsManager::Inst->IsRewardedLoaded(eRewardedAdType::BoosterBomb);
        };
        for (int i = 0; i < 300 && !loaded(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            Frames(1, gt::HeadlessBackend::Draw::No);
        }
        ASSERT_TRUE(loaded());
    }
    void TearDown() override {
        game.reset();
        backend.reset();
    }
    void Frames(int n, gt::HeadlessBackend::Draw draw = gt::HeadlessBackend::Draw::Yes) {
        for (int i = 0; i < n; ++i)
            backend->Step([this] { game->BeforeFrame(); }, draw);
    }
    // Each popup opened with what a game gives it, shown a while (drawn), closed.
    std::vector<std::function<void()>> Openings() {
        PopupContainer& p = game->Popups();
        return {
            [&p, this] {
                p.AskUseBoosterPopup().Enter(
                    "INFO", "DO YOU WAND TO USE THE BOMB ITEM?", [this] { ++answers; },
                    [this] { ++answers; });
            },
            [&p, this] {
                p.CheckPopup().Enter("ERROR", "Check network connection", [this] { ++answers; }, {});
            },
            [&p, this] {
                p.RewardPopup().Enter(eRewardType::BoosterBomb, 1, [this](bool, bool) { ++answers; });
            },
            [&p, this] { p.RewardPopup().Enter(eRewardType::Life, 1, [this](bool, bool) { ++answers; }); },
            [&p, this] { p.GetRewardPopup().Enter(eRewardType::BoosterBomb, 1, [this] { ++answers; }); },
            [&p, this] { p.PausePopup().Enter([this] { ++answers; }, [this] { ++answers; }); },
            [&p] {
                Data::Inst->SetScore(98765);
                p.ResultPopup().Enter(false);
            },
        };
    }
    void ShowEachOnce(const std::vector<std::function<void()>>& openings) {
        for (const auto& open : openings) {
            open();
            Frames(40);
            game->Popups().CloseAll();
            Frames(2);
        }
    }
};

TEST_F(PopupAllocationTest, OpeningAndClosingAPopupAgainAllocatesNothing) {
    const auto openings = Openings();
    // First use: rasters (made on worker threads, so a second showing picks up
    // what the first asked for), glyphs, the callbacks' storage.
    ShowEachOnce(openings);
    ShowEachOnce(openings);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (std::size_t i = 0; i < openings.size(); ++i) {
        allocations::Start();
        openings[i]();
        Frames(40);
        game->Popups().CloseAll();
        Frames(2);
        EXPECT_EQ(allocations::Stop(), 0) << "opening " << i;
    }
}

TEST_F(PopupAllocationTest, FramesWithAPopupOpenAllocateNothing) {
    game->Popups().PausePopup().Enter([] {}, [] {});
    Frames(60);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Frames(10);
    allocations::Start();
    Frames(120);
    EXPECT_EQ(allocations::Stop(), 0);
}

} // namespace
