// A game from deal to teardown: the mode's settings, the life it costs, the
// board and the camera, the start announcement, the end watcher of each mode
// (the Blitz countdown; the Endless bomb question and offer), the end sequence
// with the leaderboard report and the result popup, leaving a game for its
// result, and the exit that stops every board sequence and removes the board.
#include "board/BlitzStack.hpp"
#include "board/BlockMotionController.hpp"
#include "board/BoardObjects.hpp"
#include "board/BoardView.hpp"
#include "board/GameManager.hpp"
#include "platform/Frame.hpp"
#include "platform/Graphics.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "platform/Random.hpp"
#include "player/Config.hpp"
#include "player/Data.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "services/leaderboard/LeaderboardManager.hpp"
#include "services/leaderboard/LeaderboardTypes.hpp"

#include <atomic>

namespace {

BoardView* Hud() {
    return BoardView::Inst;
}
// The Endless panel of the HUD, when there is one.
BoardView* EndlessHud() {
    BoardView* ui = Hud();
    return ui && ui->HasEndlessPanel() ? ui : nullptr;
}

constexpr float WarningTime = 10.0f;

} // namespace

void GameManager::GameStart(eGameMode mode, bool isShowAD) {
    (void)isShowAD;
    // A game still on the board is left first, so the new one starts clean.
    if (!_allBlock.empty() || !_allTile.empty() || !_allSpawnPos.empty()) GameExit();
    _gameId = NewGameId();
    isGameEnd = true;
    _ending = false;
    _leaving = false;
    _gameOverDone = false;
    _resultOpened = false;
    _blitzTimeUp = false;
    _waitRespond = false;
    _getRewardCnt = 0;
    // A bomb armed in the last game must not go off at this game's first tap.
    DisarmBomb();
    // Every game plays from a seed of its own, whatever ran in the world before.
    _gameSeed = gt::Random::StartGame();
    stats = GameStats{};
    if (_blitzSys) _blitzSys->SetStats(&stats);

    // 1. and 2. The mode and its settings.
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
    // 3. to 5.
    _hintTimer = 2.0f;
    SpendLife();
    if (Data::Inst) Data::Inst->SetMoveCount(0);
    _matchCnt = 0;

    // 6. and 7. The board and the camera.
    CreateMap();
    // A chain's board check can resolve a group for every cell at once: room for
    // that many removals now, so no turn of the game has to allocate for them.
    gt::SequencePool::Reserve(static_cast<std::size_t>(mapSizeX * mapSizeY),
                              [this] { return RemoveOrChangeBlocks(Match{}, nullptr); });
    // A composition is rare, so its large frame would otherwise first be made in the middle of a turn.
    gt::SequencePool::Reserve(1, [this] { return ComposeItem(nullptr, nullptr, nullptr); });
    FitCamera();

    // 8. and 9.
    _state = eState::Idle;
    if (Data::Inst) {
        Data::Inst->SetCombo(0);
        Data::Inst->SetScore(0);
    }
    _scoreTemp = 0;
    if (observer) observer->OnGameStart(*this);
    BoardView* ui = Hud();
    const bool shown = ui && ui->ShowGameStart([game = _gameId] {
        if (GameManager* gm = OfGame(game)) gm->OnGameStartShown();
    });
    if (!shown) Run(ReadyCo()); // a board without a HUD waits as long as the announcement plays
}

gt::Seq GameManager::ReadyCo() {
    co_await gt::Seconds(ReadyTime);
    OnGameStartShown();
}

std::uint32_t GameManager::NewGameId() {
    static std::atomic<std::uint32_t> last{0};
    return ++last;
}

GameManager* GameManager::OfGame(std::uint32_t game) {
    for (GameManager* gm = _boards; gm; gm = gm->_prevBoard)
        if (gm->_gameId == game) return gm;
    return nullptr;
}

void GameManager::OnGameStartShown() {
    if (_leaving) return; // left during the announcement: the game ends without opening
    if (_mode == eGameMode::Blitz && _blitzSys) _blitzSys->Enter();
    _endWatcher = Run(CheckGameEndCo());
    isGameEnd = false;
    FindMatchSystem();
}

void GameManager::SpendLife() {
    Data* data = Data::Inst;
    if (!data || !_spendsLives) return;
    // The callers check for a life first; a start without one (a developer key, a
    // scripted headless run) costs nothing rather than storing a negative count,
    // and says so once.
    if (data->LifeCnt() <= 0) {
        if (!_noLifeLogged) gt::Log("GameStart: no life left to spend; games started without one cost none");
        _noLifeLogged = true;
        return;
    }
    if (data->LifeCnt() == GameData::MaxLife) {
        // The refill clock starts with the first life spent from a full count.
        data->_gameData.lifeDate = data->Now();
        data->SaveGameData();
    }
    data->SetLifeCnt(data->LifeCnt() - 1);
}

void GameManager::DisarmBomb() {
    if (BoardView* hud = EndlessHud()) hud->SetBombToggleValue(false);
    _currBooster = eBooster::None;
}

void GameManager::FitCamera() {
    gt::Camera::Main().FitBoard(mapSizeX, mapSizeY);
}

// ---- the end watcher ----

gt::Seq GameManager::CheckGameEndCo() {
    if (_mode == eGameMode::Blitz) {
        for (;;) {
            _timer -= gt::Frame::DeltaTime();
            if (BoardView* hud = Hud()) hud->SetTimer(_timer);
            if (_timer > 0) {
                if (_timer <= WarningTime && !_isPlayed_WarningTime) {
                    _isPlayed_WarningTime = true;
                    bridge::PlayMusic(eSoundName::Warning_time,
                                      true); // over the game music, which keeps playing
                }
                co_await gt::NextFrame();
                continue;
            }
            break;
        }
        // Time is up: no new turn, and a press that has not become a swap is let go.
        _blitzTimeUp = true;
        CancelSelection();
        if (_blitzSys) _blitzSys->Exit();
        // A turn still resolving finishes first, and its points count.
        if (_state != eState::Idle) co_await gt::Until([this] { return _state == eState::Idle; });
        isGameEnd = true;
    } else {
        _getRewardCnt = 0;
        for (;;) {
            if (_state != eState::NoMatch) co_await gt::Until([this] { return _state == eState::NoMatch; });
            if (BoardView* ui = Hud()) co_await ui->ShowNoMatch();
            _waitRespond = true;
            if (_getRewardCnt == 0) {
                AskUseBomb();
            } else {
                // The bomb of the offer has been used: no second chance.
                isGameEnd = true;
                _waitRespond = false;
            }
            if (_waitRespond) co_await gt::Until([this] { return !_waitRespond; });
            // An armed bomb is used first (at once when none is armed).
            if (_currBooster != eBooster::None)
                co_await gt::Until([this] { return _currBooster == eBooster::None; });
            if (isGameEnd) break;
        }
    }
    co_await GameEndCo();
}

void GameManager::AskUseBomb() {
    BoardView* ui = Hud();
    const bool asked = ui && ui->AskUseBooster(
                                 AskBombTitle, AskBombInfo,
                                 [game = _gameId] {
                                     if (GameManager* gm = OfGame(game)) gm->OnUseBombOk();
                                 },
                                 [game = _gameId] {
                                     if (GameManager* gm = OfGame(game)) gm->OnUseBombCancel();
                                 });
    // A board without popups (tests of the board alone) takes the question's ok.
    if (!asked) OnUseBombOk();
}

void GameManager::OnUseBombOk() {
    if (_bombCnt > 0) {
        if (BoardView* hud = EndlessHud())
            hud->SetBombToggleValue(true);
        else
            _currBooster = eBooster::Bomb;
        _waitRespond = false;
        return;
    }
    BoardView* ui = Hud();
    const bool offered = ui && ui->OfferBooster([game = _gameId](bool isGet) {
        if (GameManager* gm = OfGame(game)) gm->OnBombOffer(isGet);
    });
    if (!offered) OnBombOffer(false);
}

void GameManager::OnBombOffer(bool isGet) {
    if (isGet) {
        ++_getRewardCnt;
        ++_bombCnt;
        if (BoardView* hud = EndlessHud()) {
            hud->SetBombCount(_bombCnt);
            hud->SetBombToggleValue(true);
        } else {
            _currBooster = eBooster::Bomb;
        }
    } else {
        isGameEnd = true;
    }
    _waitRespond = false;
}

void GameManager::OnUseBombCancel() {
    isGameEnd = true;
    _waitRespond = false;
}

// ---- leaving a game ----

bool GameManager::LeaveGame() {
    if (!GameInProgress()) return false;
    // The watcher stops (and with it the countdown); the question or the offer
    // it may be waiting on goes without an answer.
    _leaving = true;
    _endWatcher.Stop();
    if (BoardView* ui = Hud()) ui->CloseAllPopups();
    _waitRespond = false;
    Run(LeaveCo());
    return true;
}

gt::Seq GameManager::LeaveCo() {
    _blitzTimeUp = true;
    CancelSelection();
    DisarmBomb();
    if (_mode == eGameMode::Blitz && _blitzSys) _blitzSys->Exit();
    // Still in the start announcement: the game opens only to end.
    isGameEnd = true;
    // A turn still resolving finishes first, and its points count.
    const auto settled = [this] { return _state == eState::Idle || _state == eState::NoMatch; };
    if (!settled()) co_await gt::Until(settled);
    co_await GameEndCo();
}

// ---- the end sequence ----

gt::Seq GameManager::GameEndCo() {
    _ending = true;
    isGameEnd = true;
    DisarmBomb();
    ShowHint(false);
    bridge::StopAllMusic();
    if (BoardView* ui = Hud()) co_await ui->ShowGameEnd();
    co_await gt::Seconds(0.5);
    co_await EndingUseItem();
    co_await gt::Seconds(1.0);
    // The game is over before its score is reported: the report carries its replay.
    _gameOverDone = true;
    if (observer) observer->OnGameOver(*this);
    ReportScoreAndShowResult();
}

void GameManager::ReportScoreAndShowResult() {
    const std::string& leaderboardID = _mode == eGameMode::Endless ? LeaderboardIds::leaderboard_endless_mode
                                                                   : LeaderboardIds::leaderboard_blitz_mode;
    if (Config::CurrentBuildType != eBuildType::Release || !LeaderboardManager::Inst) {
        OpenResult(ReportDelivery::Refused);
        return;
    }
    LeaderboardManager::Inst->ReportScore(leaderboardID, [game = _gameId](ReportResult result) {
        if (GameManager* gm = OfGame(game)) gm->OpenResult(result.delivery);
    });
    // The result never waits for ever on an answer that does not come.
    if (!_resultOpened) Run(ReportTimeoutCo(_gameId));
}

gt::Seq GameManager::ReportTimeoutCo(std::uint32_t game) {
    co_await gt::Seconds(ReportAnswerTimeout);
    if (game != _gameId || _resultOpened) co_return;
    gt::Log("Leaderboard report: no answer after {} s; the result shows the score as not reported",
            ReportAnswerTimeout);
    OpenResult(ReportDelivery::Refused);
}

void GameManager::OpenResult(ReportDelivery delivery) {
    if (_resultOpened || _allBlock.empty()) return;
    _resultOpened = true;
    if (BoardView* ui = Hud()) ui->ShowResult(delivery);
}

// ---- teardown ----

void GameManager::GameExit() {
    if (observer) observer->OnGameExit(*this);
    _gameId = NewGameId(); // whatever answer is still on its way belongs to a game that is gone
    isGameEnd = true;
    _ending = false;
    _leaving = false;
    _waitRespond = false;
    StopAllSequences();
    _endWatcher.Reset();
    DisarmBomb();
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
    _keyPicked = false;
    PlaceBoardCursor();
}
