// The board test fixture: a GameManager with its managers on the headless
// backend, boards loaded from text pictures, frame stepping, scripted drags
// and the board invariants.
//
// Pictures. One text line per board row, the top line being the top row; the
// cells of a line are separated by spaces. A cell is a colour letter, optionally
// followed by an item mark:
//     R Red   Y Yellow   G Green   P Purple   B Blue   O Orange   K Black
//     R|  Liner_Col (clears its column)   R-  Liner_Row (clears its row)
//     R+  Package (clears the 3 x 3 around it)
//     **  MultiColor (also written M; it has no colour)
// For example, a 3 x 2 board with a red column liner in the bottom-left corner:
//     "Y G B"
//     "R| G B"
// Picture() writes the board back in the same form, with "." for an empty cell.
//
// Build() deals a real board of the picture's size (tiles, blocks, spawn points
// with their reserve blocks) and then paints the picture over it; the board is
// then idle and takes input, but nothing else runs: no move search, no end
// watcher, no blitz stack (call gm->FindMatchSystem(), blitz->Enter() as needed).
// StartGame() instead runs the game's own start, ready phase included.
#pragma once
#include "board/BlockMotionController.hpp"
#include "board/BoardInvariants.hpp"
#include "board/GameManager.hpp"
#include "flow/BlitzSystem.hpp"
#include "flow/GameUI.hpp"
#include "platform/Frame.hpp"
#include "platform/Math.hpp"
#include "platform/Prefs.hpp"
#include "platform/Random.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "player/Data.hpp"
#include "popups/APopup.hpp"
#include "popups/UIManager.hpp"
#include "presentation/atlas/AtlasManager.hpp"
#include "presentation/fx/FxManager.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "services/HapticManager.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class BoardFixture : public ::testing::Test {
protected:
    struct Options {
        bool hud = true;   // GameUI and UIManager (score text, Endless counts, announcements)
        bool atlas = true; // AtlasManager, so blocks carry their sprites
        bool fx = true;    // FxManager with its pools
        float step = 1.0f / 60.0f;
        std::uint64_t seed = 12345;
        // The scene's tuning, set before the blitz system takes its speeds (none:
        // the constructor defaults the board rules give).
        std::function<void(BlockMotionController&)> tuning;
    };
    // A subclass may ask for a lighter set of managers.
    virtual Options FixtureOptions() const { return {}; }

    void SetUp() override;
    void TearDown() override;

    // ---- boards ----
    void Build(eGameMode mode, const std::vector<std::string>& rows);
    void Build(eGameMode mode, std::string_view picture); // rows separated by newlines
    // Paints a picture of the board's own size over the running board (a game
    // started with StartGame keeps running); nothing else changes.
    void Repaint(const std::vector<std::string>& rows);
    // The game's own start for `mode` (through UIManager when there is a HUD),
    // stepped until the ready phase is over and the board takes input.
    void StartGame(eGameMode mode);
    Block* At(int x, int y) const;
    std::string Picture() const;

    // ---- frames ----
    void Step(int frames = 1);
    // Steps until `pred` holds (checked before every frame); false after `maxFrames`.
    bool RunUntil(const std::function<bool()>& pred, int maxFrames = 60 * 60);
    // Board idle: no turn, fall or blast running (Endless NoMatch counts as idle).
    bool BoardIdle() const;
    bool RunUntilIdle(int maxFrames = 60 * 60);

    // ---- the pointer, through the headless input script ----
    gt::Vector3 CellWorld(Position p) const;
    gt::Vector2 ScreenOf(gt::Vector3 world) const;
    // Press at `from`'s centre, drag in a straight line to 1.5 cells towards `to`
    // (past the one-cell threshold) over `frames` frames and release there.
    void Drag(Position from, Position to, int frames = 4);
    // Press at `fromWorld`, drag to `toWorld` over `frames` frames and release.
    void DragWorld(gt::Vector3 fromWorld, gt::Vector3 toWorld, int frames = 4);
    // Press at `fromWorld` and move to `toWorld` over `frames` frames without releasing.
    void PressAndMove(gt::Vector3 fromWorld, gt::Vector3 toWorld, int frames);
    void MovePointer(gt::Vector3 toWorld); // one frame
    void Release(gt::Vector3 atWorld);
    void Tap(Position cell);
    // Cells of the board that hold no block.
    int EmptyCells() const;
    // The longest run of one colour in any row or column of the board.
    int LongestRun() const;
    // Active effect instances of `id`, optionally only those turned by `rotation` degrees.
    static int PlayingFx(eFxID id, float rotation = -1);

    ::testing::AssertionResult Invariants() const { return BoardInvariantsHold(*gm); }

    // Called once per frame after the input script and before the engine's step (a bot).
    std::function<void()> beforeFrame;

    std::unique_ptr<gt::HeadlessBackend> backend;
    // Every sound effect the board asked for, in order (a test may install its own probe instead).
    std::vector<eSoundName> sounds;
    std::unique_ptr<gt::Node> world;
    std::unique_ptr<BlockMotionController> motion;
    std::unique_ptr<gt::MemoryPrefs> prefs;
    std::unique_ptr<Data> dataOwner;
    std::unique_ptr<AtlasManager> atlas;
    std::unique_ptr<FxManager> fxManager;
    std::unique_ptr<HapticManager> hapticOwner;
    std::unique_ptr<GameUI> hudOwner;
    std::unique_ptr<UIManager> ui;
    std::unique_ptr<BlitzSystem> blitzOwner;
    std::unique_ptr<GameManager> gmOwner;

    GameManager* gm = nullptr;
    BlockMotionController* bmc = nullptr;
    HapticManager* haptic = nullptr;
    BlitzSystem* blitz = nullptr;
    Data* data = nullptr;
    GameUI* hud = nullptr;

private:
    // The picture's cells, top row first; false (with a test failure) when it is malformed.
    struct Cell {
        eColor color = eColor::Red;
        eItem item = eItem::None;
    };
    bool Parse(const std::vector<std::string>& rows, std::vector<std::vector<Cell>>& cells) const;
};

// A popup with nothing to show, for tests that only need one open.
class TestPopup : public APopup {
public:
    TestPopup() : APopup(nullptr) {}
};

// Hears every sound effect the game plays, as the board's tests want it: the
// effect's name only (pass {} to stop listening).
inline void SetSfxProbe(std::function<void(eSoundName)> probe) {
    if (!probe) {
        bridge::SetSoundProbe(nullptr);
        return;
    }
    bridge::SetSoundProbe([probe = std::move(probe)](const bridge::SoundCall& c) {
        if (c.kind == bridge::SoundCall::Kind::PlayEffect) probe(c.sound);
    });
}

// Cells print as (x,y) in test messages.
inline void PrintTo(const Position& p, std::ostream* os) {
    *os << '(' << p.x << ',' << p.y << ')';
}

// Splits a picture row into its cell tokens.
std::vector<std::string> PictureCells(std::string_view row);

// A picture of `w` x `h` plain blocks in yellow, purple and orange laid so that
// no two neighbours match, with the listed cells painted over (x, y from the
// bottom-left, as on the board).
struct PaintedCell {
    int x, y;
    const char* token;
};
std::vector<std::string> PaintedPicture(int w, int h, std::initializer_list<PaintedCell> cells);
