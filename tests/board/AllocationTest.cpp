// Steady play allocates nothing: after a warm-up that lets every pool reach its
// working size, whole turns (swap, removals, effects, falls, refills, chains,
// the move search) are played by the bot while global operator new is counted.
#include "AllocationCounter.hpp"
#include "app/Bot.hpp"
#include "board/BoardFixture.hpp"

namespace {

class AllocationTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        SetSfxProbe({}); // the fixture's sound log would be the only thing allocating
    }

    // Plays `turns` whole turns with the bot and returns the allocations made
    // during each, counted from the frame before the press to the settled
    // board. A game that runs out of moves is replaced by a new one between
    // turns; a turn cut short by the game's end is left out.
    std::vector<long> PlayTurns(eGameMode mode, Bot& bot, int turns, bool count) {
        std::vector<long> perTurn;
        perTurn.reserve(static_cast<std::size_t>(turns));
        beforeFrame = [&bot] { bot.BeforeFrame(); };
        for (int i = 0; i < turns && !HasFailure(); ++i) {
            if (gm->isGameEnd) {
                ui->GameExit();
                StartGame(mode);
                gm->_timer = 600; // the Blitz countdown must not end the game here
            }
            const int started = bot.Turns();
            if (count) allocations::Start();
            bool settled = false;
            for (int f = 0; f < 60 * 60 && !settled && !gm->isGameEnd; ++f) {
                Step();
                settled = bot.Turns() > started && BoardIdle();
            }
            const long made = count ? allocations::Stop() : 0;
            if (settled) perTurn.push_back(made);
            EXPECT_TRUE(settled || gm->isGameEnd) << "turn " << i << " never settled";
        }
        beforeFrame = {};
        return perTurn;
    }
};

// The most falls a pass can run at once is one per block; running that many
// once grows the sequence frames to it, whatever the warm-up turns happened to need.
void PrimeFalls(GameManager& gm) {
    for (const auto& b : gm._allBlock)
        gm.Run(b->Fall(b->WorldPosition(), b->Pos.x, b->Pos.y, nullptr));
}

// Likewise a pass can burst every block at once, at any of the splash sizes the
// blitz stack picks; the splash pools grow to that here.
void PrimeSplashes(GameManager& gm) {
    for (int level = 0; level < 4; ++level) {
        const auto id = static_cast<eFxID>(static_cast<int>(eFxID::FireworkSplash) + level);
        for (const auto& b : gm._allBlock)
            FxManager::Inst->EnterFx(id, b->_color, b->WorldPosition(), 0.0f);
    }
}

TEST_F(AllocationTest, WholeTurnsAllocateNothingOnceWarm) {
    for (const eGameMode mode : {eGameMode::Endless, eGameMode::Blitz}) {
        SCOPED_TRACE(mode == eGameMode::Blitz ? "Blitz" : "Endless");
        gt::Random::Seed(77);
        StartGame(mode);
        gm->_timer = 600;
        Bot bot(*gm);
        PlayTurns(mode, bot, 60, false); // warm-up: pools, sequence frames, effect instances
        PrimeFalls(*gm);
        PrimeSplashes(*gm);
        ASSERT_TRUE(RunUntilIdle());
        // Every primed splash back in its pool (a pool's queue grows as they return).
        ASSERT_TRUE(RunUntil([] {
            for (int level = 0; level < 4; ++level)
                if (PlayingFx(static_cast<eFxID>(static_cast<int>(eFxID::FireworkSplash) + level)) > 0)
                    return false;
            return true;
        }));
        Step(30);
        // Enough turns that Blitz makes items and chains among them.
        const std::vector<long> counted = PlayTurns(mode, bot, 50, true);
        EXPECT_GE(counted.size(), 30u);
        for (std::size_t i = 0; i < counted.size(); ++i)
            EXPECT_EQ(counted[i], 0) << "turn " << i;
        ui->GameExit();
    }
}

} // namespace
