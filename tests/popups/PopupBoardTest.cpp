// Popups over a real board: no press reaches the board while any popup or an
// advertisement is up (a swap's press, and an armed bomb's tap too), the board
// takes presses again once everything is closed, and the result popup's retry
// starts a new game of the same mode.
#include "board/BoardFixture.hpp"
#include "platform/Scene.hpp"
#include "platform/ui/Root.hpp"
#include "popups/PopupContainer.hpp"
#include "services/ads/AdPanel.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

class PopupBoardTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        canvas = std::make_unique<gt::Node>("Canvas");
        canvas->space = gt::Space::Canvas;
        interface = std::make_unique<gt::ui::Root>(canvas.get());
        ui->SetInterface(interface.get());
        popups = std::make_unique<PopupContainer>(*interface, PopupServices{data, nullptr, nullptr, {}});
        ui->SetPopupContainer(popups.get());
        ui->SetAdPanel(&panel);
    }
    void TearDown() override {
        ui->SetAdPanel(nullptr);
        ui->SetPopupContainer(nullptr);
        popups.reset();
        ui->SetInterface(nullptr);
        interface.reset();
        canvas.reset();
        BoardFixture::TearDown();
    }

    std::unique_ptr<gt::Node> canvas;
    std::unique_ptr<gt::ui::Root> interface;
    std::unique_ptr<PopupContainer> popups;
    AdPanel panel{AdPanel::Settings{5.0f, 0.0f}};
};

TEST_F(PopupBoardTest, NoPressReachesTheBoardWhileAnythingCoversIt) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    // Whether a press on a block selects it, seen in the frame of the press.
    const auto selects = [this] {
        const gt::Vector2 at = ScreenOf(CellWorld({2, 4}));
        gt::InputScript script;
        script.Press(backend->FrameIndex(), at);
        script.Release(backend->FrameIndex() + 1, at);
        backend->SetScript(std::move(script));
        Step(1);
        const bool selected = gm->_currSelectBlock != nullptr;
        Step(1);
        RunUntilIdle();
        return selected;
    };
    // One popup, two popups with the first closed from under the second, an ad.
    popups->CheckPopup().Enter("A", "", [] {}, {});
    EXPECT_FALSE(selects());
    popups->PausePopup().Enter([] {}, [] {});
    popups->CheckPopup().Exit();
    EXPECT_FALSE(selects()) << "the pause is still up";
    popups->PausePopup().Exit();
    ASSERT_TRUE(panel.Open(AdPanel::Kind::Rewarded, {"Ad", "An ad", false}, {}));
    EXPECT_FALSE(selects());
    panel.Close();

    EXPECT_TRUE(selects()) << "nothing covers the board any more";
}

TEST_F(PopupBoardTest, AnArmedBombDoesNotBlastThroughAPopup) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    gm->_bombCnt = 1;
    hud->endless->SetBombToggleValue(true);
    ASSERT_EQ(gm->_currBooster, eBooster::Bomb);
    popups->PausePopup().Enter([] {}, [] {});
    Tap({2, 4});
    Step(5);
    EXPECT_EQ(EmptyCells(), 0);
    EXPECT_EQ(gm->_currBooster, eBooster::Bomb);
    popups->PausePopup().Exit();
    Tap({2, 4});
    EXPECT_TRUE(RunUntil([this] { return gm->_currBooster == eBooster::None; }, 60));
}

TEST_F(PopupBoardTest, RetryStartsANewGameOfTheSameMode) {
    StartGame(eGameMode::Endless);
    data->SetScore(4200);
    popups->ResultPopup().Enter(false);
    popups->ResultPopup()._retryBtn->Click();
    EXPECT_FALSE(popups->ResultPopup().IsEnter);
    ASSERT_TRUE(RunUntil([this] { return !gm->isGameEnd; }, 600));
    EXPECT_EQ(gm->_mode, eGameMode::Endless);
    EXPECT_EQ(gm->mapSizeX, 6);
    EXPECT_EQ(data->Score(), 0);
    EXPECT_TRUE(ui->OpenPopupStk.empty());
    EXPECT_TRUE(Invariants());
}

} // namespace
