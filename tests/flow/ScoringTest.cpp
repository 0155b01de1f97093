// Points of a removal in both modes (the worked values), block values by item,
// removals that score nothing, the counters, and the score display with its
// hundred-thousand celebration.
#include "flow/FlowFixture.hpp"
#include "flow/HudWidgets.hpp"

#include <memory>

namespace {

struct ScoringTest : ::testing::Test, FlowScene {
    // Blocks with their own scene objects, as the board makes them.
    std::vector<std::unique_ptr<Block>> blocks;
    Block* MakeBlock(eItem item) {
        gt::Node* n = boardRoot.CreateChild("Block");
        gt::Node* spr = n->CreateChild("Sprite");
        gt::Node* pkg = n->CreateChild("Package");
        blocks.push_back(std::make_unique<Block>(n, spr, pkg));
        blocks.back()->_item = item;
        return blocks.back().get();
    }
    std::string ScoreText() const { return ui._scoreTxt->text->text; }
};

} // namespace

TEST_F(ScoringTest, PointsOfARemovalFollowTheModeFormula) {
    struct Case {
        eGameMode mode;
        int combo, stackIdx, bonus, points, expected;
    };
    const std::vector<Case> cases = {
        {eGameMode::Endless, 0, 0, 1, 30, 310},
        {eGameMode::Endless, 1, 0, 1, 30, 620},
        {eGameMode::Endless, 2, 0, 1, 30, 930},
        {eGameMode::Endless, 3, 0, 1, 30, 940}, // the multiplier stops at 3, the C + 1 term goes on
        {eGameMode::Endless, 5, 0, 1, 10, 360},
        {eGameMode::Blitz, 0, 0, 1, 30, 30},
        {eGameMode::Blitz, 1, 4, 1, 30, 300},
        {eGameMode::Blitz, 0, 9, 3, 30, 900},
        {eGameMode::Blitz, 2, 9, 5, 40, 40 * 5 * 3 * 10},
        {eGameMode::None, 0, 0, 1, 30, 0},
    };
    for (const Case& c : cases) {
        gm._mode = c.mode;
        gm._scoreTemp = 0;
        data.SetCombo(c.combo);
        blitz._stackIdx = c.stackIdx;
        blitz._bonusStack = c.bonus;
        gm.AddPoint(c.points);
        EXPECT_EQ(gm._scoreTemp, c.expected) << "mode " << static_cast<int>(c.mode) << " C=" << c.combo
                                             << " S=" << c.stackIdx << " B=" << c.bonus;
    }
}

TEST_F(ScoringTest, BlocksAreWorthTheirItemAndMatchesWithoutMasterScoreNothing) {
    gm._mode = eGameMode::Endless;
    Match m;
    m.Init();
    for (eItem i : {eItem::None, eItem::Liner_Col, eItem::Liner_Row, eItem::Package, eItem::MultiColor,
                    static_cast<eItem>(9)})
        m.RemoveBlockLst.Add(MakeBlock(i));
    m.MasterBlock = m.RemoveBlockLst[0];
    gm.AddPointSystem(&m);
    EXPECT_EQ(gm._scoreTemp, (120 * 1 + 1) * 10); // 10 + 20 + 20 + 30 + 40 + 0

    BlockSet blast;
    for (int k = 0; k < 3; ++k)
        blast.Add(MakeBlock(eItem::None));
    gm._scoreTemp = 0;
    gm.AddPointSystem(blast);
    EXPECT_EQ(gm._scoreTemp, 310);

    // Nothing at all, not even a display refresh, for a missing match, a match
    // without its master block, an empty set, or blocks worth nothing.
    gm._scoreTemp = 0;
    StepSeconds(0.3f); // let the last refresh finish
    hud::SetText(ui._scoreTxt, "untouched");
    m.MasterBlock = nullptr;
    gm.AddPointSystem(&m);
    gm.AddPointSystem(nullptr);
    gm.AddPointSystem(BlockSet{});
    BlockSet worthless;
    worthless.Add(MakeBlock(static_cast<eItem>(7)));
    gm.AddPointSystem(worthless);
    gm.AddPoint(0);
    gm.AddPoint(-5);
    StepSeconds(0.5f);
    EXPECT_EQ(gm._scoreTemp, 0);
    EXPECT_EQ(ScoreText(), "untouched");
}

TEST_F(ScoringTest, TheDisplayShowsCommittedPlusPendingPoints) {
    gm._mode = eGameMode::Endless;
    data.SetScore(1000);
    data.SetCombo(0);
    gm.AddPoint(30);
    StepSeconds(0.25f);
    EXPECT_EQ(ScoreText(), "1,310");

    // Another mode adds nothing but still refreshes with what is there.
    gm._mode = eGameMode::None;
    data.SetScore(2500);
    gm.AddPoint(30);
    EXPECT_EQ(gm._scoreTemp, 310);
    StepSeconds(0.25f);
    EXPECT_EQ(ScoreText(), "2,810");
}

TEST_F(ScoringTest, LaterGroupsScoreWithTheStackAtTheMomentTheyComplete) {
    gm._mode = eGameMode::Blitz;
    blitz.Init();
    blitz.Enter();
    blitz.SetStack(); // level 1
    data.SetCombo(0);
    gm.AddPoint(30); // 30 x 1 x 1 x 2
    EXPECT_EQ(gm._scoreTemp, 60);
    gm.AddComboCount(1);
    blitz.SetStack(); // a later swap raised the stack before this group completed
    gm.AddPoint(30);  // 30 x 1 x 2 x 3
    EXPECT_EQ(gm._scoreTemp, 60 + 180);
}

TEST_F(ScoringTest, ComboAndMoveCountersGoThroughData) {
    std::vector<int> combos, moves;
    data.AddEvent("OnComboChanged", [&](int v) { combos.push_back(v); });
    data.AddEvent("OnMoveCountChanged", [&](int v) { moves.push_back(v); });
    data.SetCombo(0);
    gm.AddComboCount(1);
    gm.AddComboCount(1);
    gm.AddMoveCount();
    EXPECT_EQ(data.Combo(), 2);
    EXPECT_EQ(data.MoveCount(), 1);
    EXPECT_EQ(combos, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(moves, (std::vector<int>{1}));
}

TEST_F(ScoringTest, EachNewHundredThousandIsCelebratedOnce) {
    ui.Enter(eGameMode::Endless);
    ui.SetScoreTxt(90000);
    StepSeconds(0.3f);
    EXPECT_EQ(ui._scoreFxIdx, 0);
    EXPECT_FALSE(ui._scoreFx->ActiveSelf());
    EXPECT_EQ(ScoreText(), "90,000");

    // One jump across three boundaries: one celebration, and it stores 3.
    ui.SetScoreTxt(310000);
    EXPECT_EQ(ui._scoreFxIdx, 3);
    EXPECT_TRUE(ui._scoreFx->ActiveSelf());
    StepSeconds(0.25f);
    EXPECT_NEAR(ui._scoreTxt->localScale.x, 1.8f, 0.05f); // popped
    EXPECT_EQ(ScoreText(), "310,000");
    StepSeconds(0.2f);
    EXPECT_FLOAT_EQ(ui._scoreTxt->localScale.x, 1.0f); // and back after the hold

    ui.SetScoreTxt(399999);
    StepSeconds(0.1f);
    EXPECT_EQ(ui._scoreFxIdx, 3);
    EXPECT_FLOAT_EQ(ui._scoreTxt->localScale.x, 1.0f); // no pop without a new boundary

    ui.SetScoreTxt(400000);
    EXPECT_EQ(ui._scoreFxIdx, 4);
    StepSeconds(0.2f);
    EXPECT_GT(ui._scoreTxt->localScale.x, 1.5f);

    // A new game starts counting again.
    ui.Enter(eGameMode::Endless);
    EXPECT_EQ(ui._scoreFxIdx, 0);
    EXPECT_EQ(ScoreText(), "0");
}

TEST_F(ScoringTest, TheScoreTextTurnsOverFromTheLeft) {
    ui.Enter(eGameMode::Endless);
    ui.SetScoreTxt(12345);
    StepSeconds(0.3f);
    ASSERT_EQ(ScoreText(), "12,345");
    ui.SetScoreTxt(98760);
    Step(6); // 0.1 s of 0.2 s: half of the new characters are in
    EXPECT_EQ(ScoreText(), "98,345");
    StepSeconds(0.15f);
    EXPECT_EQ(ScoreText(), "98,760");
}
