// The board fixture: managers in the game's own order, picture boards, frames
// and scripted pointer gestures.
#include "board/BoardFixture.hpp"

#include <algorithm>

#include "flow/BlitzSystem.hpp"
#include "flow/GameUI.hpp"
#include "platform/Input.hpp"
#include "platform/Prefs.hpp"
#include "platform/Random.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "player/Data.hpp"
#include "popups/UIManager.hpp"
#include "presentation/atlas/AtlasManager.hpp"
#include "presentation/fx/FxManager.hpp"
#include "services/HapticManager.hpp"

#include <sstream>

namespace {

// Holds one picture cell between ParseToken and Parse, which copies its two fields into a Cell.
struct Token {
    eColor color = eColor::Red;
    eItem item = eItem::None;
};

// Reads one or two characters: a colour letter, then an optional item mark, so "R|" gives Red with
// Liner_Col and "G" gives Green with no item. The multicolour spellings are tested first because
// neither begins with a colour letter, and such a block carries the colour None. On false, out may
// already hold a colour, so use it only after true.
bool ParseToken(const std::string& t, Token& out) {
    if (t == "**" || t == "M") {
        out = {eColor::None, eItem::MultiColor};
        return true;
    }
    if (t.empty() || t.size() > 2) return false;
    switch (t[0]) {
    case 'R':
        out.color = eColor::Red;
        break;
    case 'Y':
        out.color = eColor::Yellow;
        break;
    case 'G':
        out.color = eColor::Green;
        break;
    case 'P':
        out.color = eColor::Purple;
        break;
    case 'B':
        out.color = eColor::Blue;
        break;
    case 'O':
        out.color = eColor::Orange;
        break;
    case 'K':
        out.color = eColor::Black;
        break;
    default:
        return false;
    }
    out.item = eItem::None;
    if (t.size() == 2) {
        switch (t[1]) {
        case '|':
            out.item = eItem::Liner_Col;
            break;
        case '-':
            out.item = eItem::Liner_Row;
            break;
        case '+':
            out.item = eItem::Package;
            break;
        default:
            return false;
        }
    }
    return true;
}

// The reverse of ParseToken, used by Picture. A missing block becomes ".", which ParseToken
// rejects, so a picture taken with holes in it cannot be passed back to Build.
std::string TokenOf(const Block* b) {
    if (!b) return ".";
    if (b->_item == eItem::MultiColor) return "**";
    // Indexed by the numeric value of the colour, so the letters must stay in the order of eColor
    // and agree with the switch in ParseToken.
    static const char letters[] = "RYGPBOK";
    const int c = ToInt(b->_color);
    std::string t(1, c >= 0 && c < 7 ? letters[c] : '?');
    switch (b->_item) {
    case eItem::Liner_Col:
        t += '|';
        break;
    case eItem::Liner_Row:
        t += '-';
        break;
    case eItem::Package:
        t += '+';
        break;
    default:
        break;
    }
    return t;
}

} // namespace

// Splits on whitespace, so indentation and extra spaces used to align a picture do not matter. A
// blank row gives an empty list, which Parse skips.
std::vector<std::string> PictureCells(std::string_view row) {
    std::vector<std::string> cells;
    std::istringstream in{std::string(row)};
    std::string t;
    while (in >> t)
        cells.push_back(t);
    return cells;
}

// Cells are placed with y counted up from the bottom, and a later cell replaces an earlier one at
// the same place. Each must lie inside w by h, as the coordinates index the grid directly. The
// filler follows (x + y) % 3, so row 0 reads Y P O Y and row 1 reads P O Y P: no two neighbours
// match, and the filler makes no run by itself.
std::vector<std::string> PaintedPicture(int w, int h, std::initializer_list<PaintedCell> cells) {
    static const char* filler[] = {"Y", "P", "O"};
    std::vector<std::vector<std::string>> grid(static_cast<std::size_t>(h),
                                               std::vector<std::string>(static_cast<std::size_t>(w)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = filler[(x + y) % 3];
    for (const PaintedCell& c : cells)
        grid[static_cast<std::size_t>(c.y)][static_cast<std::size_t>(c.x)] = c.token;
    std::vector<std::string> rows;
    // The rows go out top first, the order in which Repaint reads them.
    for (int y = h - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < w; ++x) {
            if (x) row += ' ';
            row += grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        }
        rows.push_back(row);
    }
    return rows;
}

void BoardFixture::SetUp() {
    const Options o = FixtureOptions();
    // Seeded before anything is built, so random numbers drawn during construction also follow
    // from the seed.
    gt::Random::Seed(o.seed);
    gt::HeadlessBackend::Options bo;
    bo.step = o.step;
    backend = std::make_unique<gt::HeadlessBackend>(bo);
    world = std::make_unique<gt::Node>("World");

    // The game's order: motion tuning, the player record, atlas, effects,
    // vibration, HUD and its owner, the blitz system, the board.
    motion = std::make_unique<BlockMotionController>();
    bmc = motion.get();
    // The test's tuning goes in before the board exists, so the game manager is built with the
    // tuned values already in place.
    if (o.tuning) o.tuning(*bmc);
    prefs = std::make_unique<gt::MemoryPrefs>();
    dataOwner = std::make_unique<Data>(*prefs);
    dataOwner->LoadGameData();
    data = dataOwner.get();
    if (o.atlas) atlas = std::make_unique<AtlasManager>();
    if (o.fx) fxManager = std::make_unique<FxManager>(world.get());
    hapticOwner = std::make_unique<HapticManager>();
    haptic = hapticOwner.get();
    if (o.hud) {
        hudOwner = std::make_unique<GameUI>();
        hud = hudOwner.get();
        ui = std::make_unique<UIManager>(hud);
    }
    blitzOwner = std::make_unique<BlitzSystem>(hud ? hud->Root() : nullptr);
    blitz = blitzOwner.get();
    gmOwner = std::make_unique<GameManager>(world->CreateChild("Board"), blitz);
    gm = gmOwner.get();
    backend->SetScene(world.get(), nullptr);
    // The probe captures this fixture, so TearDown clears it before anything is destroyed.
    SetSfxProbe([this](eSoundName n) { sounds.push_back(n); });
}

// Undoes SetUp in exact reverse order, because later objects were handed pointers or references to
// earlier ones. The callbacks go first since they may capture the fixture or a test's locals, and
// GameExit runs while the managers are all still alive. The check on gm covers a SetUp that
// stopped before the board was made.
void BoardFixture::TearDown() {
    SetSfxProbe({});
    beforeFrame = {};
    if (gm) gm->GameExit();
    gmOwner.reset();
    gm = nullptr;
    blitzOwner.reset();
    blitz = nullptr;
    ui.reset();
    hudOwner.reset();
    hud = nullptr;
    hapticOwner.reset();
    haptic = nullptr;
    fxManager.reset();
    atlas.reset();
    dataOwner.reset();
    data = nullptr;
    prefs.reset();
    motion.reset();
    bmc = nullptr;
    world.reset();
    backend.reset();
}

// Keeps the rows in the order given, top first. An unknown cell, a row whose width differs from
// the first, or a picture with no cells adds a test failure and returns false; cells may then be
// partly filled.
bool BoardFixture::Parse(const std::vector<std::string>& rows, std::vector<std::vector<Cell>>& cells) const {
    cells.clear();
    for (const std::string& row : rows) {
        const std::vector<std::string> tokens = PictureCells(row);
        if (tokens.empty()) continue;
        std::vector<Cell> line;
        for (const std::string& t : tokens) {
            Token tok;
            if (!ParseToken(t, tok)) {
                ADD_FAILURE() << "bad picture cell \"" << t << "\" in row \"" << row << "\"";
                return false;
            }
            line.push_back({tok.color, tok.item});
        }
        if (!cells.empty() && line.size() != cells.front().size()) {
            ADD_FAILURE() << "picture rows differ in width at \"" << row << "\"";
            return false;
        }
        cells.push_back(std::move(line));
    }
    if (cells.empty()) ADD_FAILURE() << "empty picture";
    return !cells.empty();
}

// Lets the game create a board of the picture's size, paints the picture over the dealt blocks,
// then resets the play state. A bad picture returns before the current game is touched.
void BoardFixture::Build(eGameMode mode, const std::vector<std::string>& rows) {
    std::vector<std::vector<Cell>> cells;
    if (!Parse(rows, cells)) return;

    // The old board is left before mapSizeX and mapSizeY change, so GameExit still sees the sizes
    // that board was made with.
    if (!gm->_allBlock.empty()) gm->GameExit();
    gm->_mode = mode;
    gm->mapSizeX = static_cast<int>(cells.front().size());
    gm->mapSizeY = static_cast<int>(cells.size());
    // The colour count must be set before CreateMap deals the blocks.
    bmc->ColorKind = mode == eGameMode::Endless ? 7 : 6;
    gm->_itemMake = mode == eGameMode::Blitz;
    if (mode == eGameMode::Blitz) blitz->Init();
    gm->CreateMap();
    // A deal without a move re-deals and starts a board check; the picture replaces it all.
    gm->StopAllSequences();
    Repaint(rows);

    // Hints, counters and state left from the deal or an earlier game are cleared, so a test
    // begins with an idle board and zero score.
    gm->hintCombine.clear();
    gm->_showingHint = false;
    gm->_hintTimer = 2.0f;
    gm->_matchCnt = 0;
    gm->_scoreTemp = 0;
    gm->_currBooster = eBooster::None;
    gm->_state = eState::Idle;
    gm->isGameEnd = false;
    data->SetScore(0);
    data->SetCombo(0);
    data->SetMoveCount(0);
    gt::Camera::Main().FitBoard(gm->mapSizeX, gm->mapSizeY); // the game start's fit
}

// Recolours the existing blocks in place, so the picture must match the map's size and each cell
// must hold a block. The size is checked before the first change. Play state such as hints and
// score is left alone; Build resets that itself.
void BoardFixture::Repaint(const std::vector<std::string>& rows) {
    std::vector<std::vector<Cell>> cells;
    if (!Parse(rows, cells)) return;
    if (static_cast<int>(cells.size()) != gm->mapSizeY ||
        static_cast<int>(cells.front().size()) != gm->mapSizeX) {
        ADD_FAILURE() << "the picture is not " << gm->mapSizeX << " x " << gm->mapSizeY;
        return;
    }
    for (int y = 0; y < gm->mapSizeY; ++y)
        for (int x = 0; x < gm->mapSizeX; ++x) {
            // Picture rows run downwards while y runs upwards: on a board 3 high, y = 0 takes row
            // 2 and y = 2 takes row 0.
            const Cell& t =
                cells[static_cast<std::size_t>(gm->mapSizeY - 1 - y)][static_cast<std::size_t>(x)];
            Block* b = gm->currMap(x, y);
            b->_color = t.color;
            b->_item = t.item;
            b->ChangeItemSprite(t.item, true);
            b->state = eBlockState::Idle;
            b->matchFound_Row = b->matchFound_Col = 0;
        }
}

// Blank lines around the picture are harmless, because Parse skips rows without cells.
void BoardFixture::Build(eGameMode mode, std::string_view picture) {
    std::vector<std::string> rows;
    std::istringstream in{std::string(picture)};
    std::string line;
    while (std::getline(in, line))
        rows.push_back(line);
    Build(mode, rows);
}

// Starts through the UI manager when the fixture has a HUD, otherwise directly on the board, then
// steps up to 600 frames until isGameEnd turns false. The assertion returns from this function
// alone, so the calling test carries on after a failure.
void BoardFixture::StartGame(eGameMode mode) {
    if (ui) {
        ui->_mode = mode;
        ui->GameStart();
    } else {
        gm->GameStart(mode);
    }
    ASSERT_TRUE(RunUntil([this] { return !gm->isGameEnd; }, 600)) << "the ready phase never ended";
}

// Gives null outside the board, for an empty cell, and before a map exists, so callers can probe
// any coordinates.
Block* BoardFixture::At(int x, int y) const {
    if (!gm->InBoard(x, y) || gm->currMap.Empty()) return nullptr;
    return gm->currMap(x, y);
}

std::string BoardFixture::Picture() const {
    std::string out;
    for (int y = gm->mapSizeY - 1; y >= 0; --y) {
        for (int x = 0; x < gm->mapSizeX; ++x) {
            if (x) out += ' ';
            out += TokenOf(At(x, y));
        }
        if (y) out += '\n';
    }
    return out;
}

void BoardFixture::Step(int frames) {
    for (int i = 0; i < frames; ++i)
        backend->Step(beforeFrame, gt::HeadlessBackend::Draw::No);
}

// Tests the condition before each frame and once more after the last, so a condition that already
// holds costs no frames.
bool BoardFixture::RunUntil(const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (pred()) return true;
        Step();
    }
    return pred();
}

// A board with a selected block counts as busy even in the Idle state. NoMatch counts as settled
// in Endless alone; in other modes the wait goes on.
bool BoardFixture::BoardIdle() const {
    if (gm->_currSelectBlock) return false;
    return gm->_state == eState::Idle || (gm->_state == eState::NoMatch && gm->_mode == eGameMode::Endless);
}

bool BoardFixture::RunUntilIdle(int maxFrames) {
    return RunUntil([this] { return BoardIdle(); }, maxFrames);
}

gt::Vector3 BoardFixture::CellWorld(Position p) const {
    return {static_cast<float>(p.x) * gm->scaleX, static_cast<float>(p.y) * gm->scaleY, 0};
}

gt::Vector2 BoardFixture::ScreenOf(gt::Vector3 world_) const {
    return gt::Camera::Main().WorldToScreenPoint(world_);
}

// Overshoots the target by half the distance: a drag from (2, 3) to (3, 3) ends at x = 3.5 cells.
void BoardFixture::Drag(Position from, Position to, int frames) {
    const gt::Vector3 a = CellWorld(from);
    const gt::Vector3 b = CellWorld(to);
    DragWorld(a, a + (b - a) * 1.5f, frames);
}

void BoardFixture::DragWorld(gt::Vector3 fromWorld, gt::Vector3 toWorld, int frames) {
    gt::InputScript script;
    script.Drag(backend->FrameIndex(), ScreenOf(fromWorld), ScreenOf(toWorld), frames);
    backend->SetScript(std::move(script));
    Step(std::max(frames, 1) + 1);
}

// Presses on the current frame and moves evenly over the following ones; 4 frames give 0.25, 0.5,
// 0.75 and 1 of the way. The extra step is for the press frame. No release is scripted, so a test
// can go on with MovePointer and finish with Release.
void BoardFixture::PressAndMove(gt::Vector3 fromWorld, gt::Vector3 toWorld, int frames) {
    gt::InputScript script;
    const std::uint64_t f = backend->FrameIndex();
    script.Press(f, ScreenOf(fromWorld));
    for (int i = 1; i <= frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        script.Move(f + static_cast<std::uint64_t>(i), ScreenOf(fromWorld + (toWorld - fromWorld) * t));
    }
    backend->SetScript(std::move(script));
    Step(frames + 1);
}

void BoardFixture::MovePointer(gt::Vector3 toWorld) {
    gt::InputScript script;
    script.Move(backend->FrameIndex(), ScreenOf(toWorld));
    backend->SetScript(std::move(script));
    Step();
}

void BoardFixture::Release(gt::Vector3 atWorld) {
    gt::InputScript script;
    script.Release(backend->FrameIndex(), ScreenOf(atWorld));
    backend->SetScript(std::move(script));
    Step();
}

// Press and release fall on consecutive frames at the same point, hence the two steps.
void BoardFixture::Tap(Position cell) {
    gt::InputScript script;
    script.Press(backend->FrameIndex(), ScreenOf(CellWorld(cell)));
    script.Release(backend->FrameIndex() + 1, ScreenOf(CellWorld(cell)));
    backend->SetScript(std::move(script));
    Step(2);
}

// Looks right and up from each cell, which is enough because a run is measured whole from its left
// or bottom end. It compares colours alone, so neighbouring multicolour blocks count as a run too.
// The board must have no empty cells.
int BoardFixture::LongestRun() const {
    int best = 0;
    for (int x = 0; x < gm->mapSizeX; ++x)
        for (int y = 0; y < gm->mapSizeY; ++y) {
            int row = 1, col = 1;
            while (x + row < gm->mapSizeX && At(x + row, y)->_color == At(x, y)->_color)
                ++row;
            while (y + col < gm->mapSizeY && At(x, y + col)->_color == At(x, y)->_color)
                ++col;
            best = std::max({best, row, col});
        }
    return best;
}

// Counts the active instances in the effect's pool. A negative rotation accepts any; otherwise the
// angle must be exactly equal. The fixture must have effects switched on.
int BoardFixture::PlayingFx(eFxID id, float rotation) {
    int n = 0;
    for (const auto& child : FxManager::Inst->PoolRoot(id)->Children())
        if (child->ActiveSelf() && (rotation < 0 || child->localRotation == rotation)) ++n;
    return n;
}

// Before a map is created At gives null everywhere, so the count is then the full mapSizeX times
// mapSizeY.
int BoardFixture::EmptyCells() const {
    int n = 0;
    for (int x = 0; x < gm->mapSizeX; ++x)
        for (int y = 0; y < gm->mapSizeY; ++y)
            n += At(x, y) == nullptr;
    return n;
}
