// Keyboard play: the focus cursor, a pick and a swap by the arrows (the same
// turn as a drag), a second pick letting go, the refusals a press has, and the
// bomb going off under the cursor.
#include "board/BoardFixture.hpp"

namespace {

class KeyboardPlayTest : public BoardFixture {
protected:
    void Keys(std::initializer_list<gt::Key> keys) {
        for (gt::Key k : keys) {
            gt::InputScript script;
            script.KeyPress(backend->FrameIndex(), k);
            backend->SetScript(std::move(script));
            Step();
        }
    }
};

TEST_F(KeyboardPlayTest, ArrowsMoveTheCursorAndAPickedBlockSwapsLikeADrag) {
    // Red at (0,2) and (1,2); the red at (2,3) comes down into line.
    Build(eGameMode::Endless, PaintedPicture(6, 8, {{0, 2, "R"}, {1, 2, "R"}, {2, 3, "R"}}));
    EXPECT_FALSE(gm->BoardCursorShown());
    ASSERT_EQ(gm->BoardCursorCell(), (Position{3, 4}));

    Keys({gt::Key::Left}); // the first key only shows the cursor
    EXPECT_TRUE(gm->BoardCursorShown());
    EXPECT_TRUE(gm->BoardCursorNode()->ActiveSelf());
    EXPECT_EQ(gm->BoardCursorCell(), (Position{3, 4}));
    Keys({gt::Key::Left, gt::Key::Down, gt::Key::Left, gt::Key::Left, gt::Key::Left, gt::Key::Left});
    EXPECT_EQ(gm->BoardCursorCell(), (Position{0, 3})) << "the cursor stops at the edge";
    Keys({gt::Key::Right, gt::Key::Right});
    ASSERT_EQ(gm->BoardCursorCell(), (Position{2, 3}));
    EXPECT_EQ(gm->BoardCursorNode()->localPosition.x, 2.0f);

    Block* red = At(2, 3);
    Keys({gt::Key::Space});
    EXPECT_EQ(gm->_state, eState::Moving);
    EXPECT_EQ(gm->_currSelectBlock, red);
    EXPECT_TRUE(gm->KeyboardPicked());
    Keys({gt::Key::Down});
    EXPECT_EQ(gm->_state, eState::Inspect);
    EXPECT_EQ(gm->BoardCursorCell(), (Position{2, 2})) << "the cursor follows the block";
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(data->MoveCount(), 1);
    EXPECT_TRUE(Invariants());

    // A press hides the cursor: the mouse player sees none.
    Tap({5, 7});
    EXPECT_FALSE(gm->BoardCursorNode()->ActiveSelf());
}

TEST_F(KeyboardPlayTest, SecondPickLetsGoAndRefusalsAreThoseOfAPress) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    const std::string before = Picture();
    Keys({gt::Key::Enter});
    EXPECT_EQ(gm->_state, eState::Moving);
    Keys({gt::Key::Enter});
    EXPECT_EQ(gm->_state, eState::Idle);
    EXPECT_EQ(gm->_currSelectBlock, nullptr);

    // A swap that lines up nothing slides back, as a drag's does.
    Keys({gt::Key::Space, gt::Key::Up});
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(Picture(), before);
    EXPECT_EQ(data->MoveCount(), 0);

    // Off the board: no turn.
    Keys({gt::Key::Up, gt::Key::Up, gt::Key::Up, gt::Key::Space, gt::Key::Up});
    EXPECT_EQ(gm->BoardCursorCell(), (Position{3, 7}));
    EXPECT_EQ(gm->_state, eState::Idle);

    // With a popup open the keys belong to the popup.
    TestPopup popup;
    popup.Enter();
    Keys({gt::Key::Space, gt::Key::Left});
    EXPECT_EQ(gm->_state, eState::Idle);
    EXPECT_EQ(gm->BoardCursorCell(), (Position{3, 7}));
    popup.Exit();

    // While the board resolves, a pick is refused.
    gm->_state = eState::Falling;
    Keys({gt::Key::Space});
    EXPECT_EQ(gm->_currSelectBlock, nullptr);
    gm->_state = eState::Idle;
}

TEST_F(KeyboardPlayTest, ArmedBombGoesOffUnderTheCursor) {
    Build(eGameMode::Endless, PaintedPicture(6, 8, {}));
    gm->_bombCnt = 1;
    hud->endless->SetBombCount(1);
    hud->endless->SetBombToggleValue(true);
    Keys({gt::Key::Down, gt::Key::Down, gt::Key::Left, gt::Key::Left, gt::Key::Left});
    ASSERT_EQ(gm->BoardCursorCell(), (Position{0, 3}));
    Keys({gt::Key::Enter});
    EXPECT_EQ(gm->_bombCnt, 0);
    ASSERT_TRUE(RunUntil([this] { return gm->_state == eState::Falling; }, 120));
    EXPECT_EQ(EmptyCells(), 6) << "the edge cell and its five neighbours";
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_TRUE(Invariants());
}

} // namespace
