// A game from deal to teardown: the mode's settings, the board and the camera,
// the ready phase, the end watcher of each mode, the end sequence, and the exit
// that stops every board sequence and removes the board.
#include "board/BlitzStack.hpp"
#include "board/BlockMotionController.hpp"
#include "board/BoardObjects.hpp"
#include "board/BoardView.hpp"
#include "board/GameManager.hpp"
#include "platform/Frame.hpp"
#include "platform/Input.hpp"
#include "player/Data.hpp"
#include "presentation/sound/SoundBridge.hpp"

namespace {

BoardView* Hud() {
    return BoardView::Inst;
}
// The Endless panel of the HUD, when there is one.
BoardView* EndlessHud() {
    BoardView* ui = Hud();
    return ui && ui->HasEndlessPanel() ? ui : nullptr;
}

// Where the end announcement will play; the board waits as long for it.
constexpr float EndAnnouncementTime = 1.0f;
constexpr float WarningTime = 10.0f;

} // namespace

void GameManager::GameStart(eGameMode mode) {
    // A game still on the board is left first, so the new one starts clean.
    if (!_allBlock.empty() || !_allTile.empty() || !_allSpawnPos.empty()) GameExit();
    isGameEnd = true;
    _gameOverDone = false;

    if (mode != eGameMode::None) _mode = mode;
    BlockMotionController& tuning = *BlockMotionController::Inst;
    if (_mode == eGameMode::Endless) {
        _bombCnt = 1;
        if (BoardView* hud = EndlessHud()) hud->SetBombCount(1);
        tuning.ColorKind = 7;
        _itemMake = false;
        mapSizeX = 6;
        mapSizeY = 8;
    } else if (_mode == eGameMode::Blitz) {
        _isPlayed_WarningTime = false;
        _timer = _timerMax;
        if (_blitzSys) _blitzSys->Init();
        tuning.ColorKind = 6;
        _itemMake = true;
        mapSizeX = 8;
        mapSizeY = 8;
    }
    _hintTimer = 2.0f;
    _blitzTimeUp = false;
    // Lives are not spent yet: the lobby that sells them comes later.
    if (Data::Inst) Data::Inst->SetMoveCount(0);
    _matchCnt = 0;

    CreateMap();
    // A chain's board check can resolve a group for every cell at once: room for
    // that many removals now, so no turn of the game has to allocate for them.
    gt::SequencePool::Reserve(static_cast<std::size_t>(mapSizeX * mapSizeY),
                              [this] { return RemoveOrChangeBlocks(Match{}, nullptr); });
    // A composition is rare, so its large frame would otherwise first be made in the middle of a turn.
    gt::SequencePool::Reserve(1, [this] { return ComposeItem(nullptr, nullptr, nullptr); });
    gt::Camera::Main().FitBoard(mapSizeX, mapSizeY);

    _state = eState::Idle;
    if (Data::Inst) {
        Data::Inst->SetCombo(0);
        Data::Inst->SetScore(0);
    }
    _scoreTemp = 0;
    Run(ReadyCo());
}

gt::Seq GameManager::ReadyCo() {
    co_await gt::Seconds(ReadyTime);
    if (_mode == eGameMode::Blitz && _blitzSys) _blitzSys->Enter();
    Run(CheckGameEndCo());
    isGameEnd = false;
    FindMatchSystem();
}

gt::Seq GameManager::CheckGameEndCo() {
    if (_mode == eGameMode::Blitz) {
        for (;;) {
            _timer -= gt::Frame::DeltaTime();
            if (_timer <= 0) {
                _blitzTimeUp = true;
                break;
            }
            if (_timer <= WarningTime && !_isPlayed_WarningTime) {
                _isPlayed_WarningTime = true;
                bridge::PlayMusic(eSoundName::Warning_time, true); // over the game music, which keeps playing
            }
            co_await gt::NextFrame();
        }
        if (_blitzSys) _blitzSys->Exit();
        // A turn still resolving finishes first, and its points count.
        if (_state != eState::Idle) co_await gt::Until([this] { return _state == eState::Idle; });
        isGameEnd = true;
    } else {
        for (;;) {
            if (_state != eState::NoMatch) co_await gt::Until([this] { return _state == eState::NoMatch; });
            if (BoardView* ui = Hud()) co_await ui->ShowNoMatch();
            // The bomb question: until it can be asked, a bomb in hand is used
            // (the question's ok) and an empty hand ends the game.
            if (_bombCnt > 0) {
                if (BoardView* hud = EndlessHud())
                    hud->SetBombToggleValue(true);
                else
                    _currBooster = eBooster::Bomb;
            } else {
                isGameEnd = true;
            }
            if (_currBooster != eBooster::None)
                co_await gt::Until([this] { return _currBooster == eBooster::None; });
            if (isGameEnd) break;
        }
    }
    co_await GameEndCo();
}

gt::Seq GameManager::GameEndCo() {
    isGameEnd = true;
    ShowHint(false);
    bridge::StopAllMusic();
    co_await gt::Seconds(EndAnnouncementTime);
    co_await gt::Seconds(0.5);
    co_await EndingUseItem();
    co_await gt::Seconds(1.0);
    // The result popup opens here once the popups exist.
    _gameOverDone = true;
}

void GameManager::GameExit() {
    isGameEnd = true;
    StopAllSequences();
    if (_mode == eGameMode::Blitz && _blitzSys) _blitzSys->Exit();
    DestroyBoardObjects();
}

void GameManager::DestroyBoardObjects() {
    for (int x = 0; x < currMap.SizeX(); ++x)
        for (int y = 0; y < currMap.SizeY(); ++y) {
            RemoveMapBlock(x, y);
            mapTiles(x, y) = nullptr;
        }
    for (SpawnPos*& slot : spawnPos)
        slot = nullptr;

    for (auto& block : _allBlock)
        board::DestroyObject(block->node);
    for (auto& tile : _allTile)
        board::DestroyObject(tile->node);
    for (auto& spawn : _allSpawnPos)
        board::DestroyObject(spawn->node);
    _allBlock.clear();
    _allTile.clear();
    _allSpawnPos.clear();
    hintCombine.clear();

    // Nothing may point at the destroyed blocks any more.
    _currSelectBlock = nullptr;
    _showingHint = false;
    _swapMoveAnimEnd.Reset();
}
