// The board owner: the grid of blocks, tiles and spawn points of the running
// game, the board state, and every board operation (creation, detection, the
// swap turn, removal and items, gravity, the board check, move search, hint,
// shuffle, the bomb, item composition, scoring). One per main scene, reached
// through GameManager::Inst. It creates all blocks, tiles and spawn points of a
// game in CreateMap and destroys them in GameExit, after stopping every sequence
// it runs; no block is created or destroyed during play. Its blocks reach it
// through their own board pointer, never through Inst.
//
// The HUD and the popups answer it through BoardView, the blitz stack through
// BlitzStack; the board includes neither the flow nor the popups.
//
// Inst contract: per world, optional. A world without a board (the lobby, HUD
// tests) has none, so everyone outside the board checks it before use.
//
// The operations live in one source file per concern (Board*.cpp, Turn.cpp,
// Removal.cpp, Items.cpp, Composition.cpp, Gravity.cpp, Inspection.cpp,
// Booster.cpp, Scoring.cpp, Lifecycle.cpp).
#pragma once
#include "board/Block.hpp"
#include "board/BoardTypes.hpp"
#include "board/GameObserver.hpp"
#include "board/GameStats.hpp"
#include "board/Match.hpp"
#include "board/Tile.hpp"
#include "platform/Behaviour.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"
#include "platform/Sequence.hpp"
#include "platform/World.hpp"
#include "services/leaderboard/GameServices.hpp"

#include <cstdint>

#include <memory>
#include <vector>

class BlitzStack;

// A column-major grid addressed as (x, y).
template <typename T> class Grid {
public:
    void Reset(int sizeX, int sizeY) {
        _sizeX = sizeX;
        _sizeY = sizeY;
        _cells.assign(static_cast<std::size_t>(sizeX * sizeY), T{});
    }
    T& operator()(int x, int y) { return _cells[static_cast<std::size_t>(x * _sizeY + y)]; }
    const T& operator()(int x, int y) const { return _cells[static_cast<std::size_t>(x * _sizeY + y)]; }
    bool Empty() const { return _cells.empty(); }
    int SizeX() const { return _sizeX; }
    int SizeY() const { return _sizeY; }

private:
    std::vector<T> _cells;
    int _sizeX = 0, _sizeY = 0;
};

class GameManager : public gt::Behaviour {
public:
    // `boardRoot` is the scene object under which the board's tiles, blocks and
    // spawn points are created; it must outlive the manager.
    GameManager(gt::Node* boardRoot, BlitzStack* blitzSys);
    ~GameManager() override;

    static inline gt::WorldSlot<GameManager> Inst;

    BlitzStack* Blitz() const { return _blitzSys; }

    // Whoever watches this board's games (the replay recorder or playback); not owned.
    GameObserver* observer = nullptr;
    // Counters of the running (or last) game.
    GameStats stats;
    // The seed of the running (or last) game: its rules stream starts from it.
    std::uint64_t GameSeed() const { return _gameSeed; }

    // ---- state (names as the board rules use them) ----
    bool isGameEnd = true;
    eGameMode _mode = eGameMode::Endless;
    eState _state = eState::End;
    eBooster _currBooster = eBooster::None;
    float scaleX = 1, scaleY = 1;
    int mapSizeX = 8, mapSizeY = 8;

    gt::Node* _titleRoot = nullptr; // tiles
    gt::Node* _blockRoot = nullptr; // blocks
    gt::Node* _spwanRoot = nullptr; // spawn points
    BlitzStack* _blitzSys = nullptr;

    Block* _currSelectBlock = nullptr;
    Grid<Block*> currMap;
    Grid<Tile*> mapTiles;
    std::vector<SpawnPos*> spawnPos;

    std::vector<std::unique_ptr<Block>> _allBlock;
    std::vector<std::unique_ptr<Tile>> _allTile;
    std::vector<std::unique_ptr<SpawnPos>> _allSpawnPos;

    int _matchCnt = 0;
    bool _showingHint = false;
    std::vector<Block*> hintCombine; // capacity reserved once; never reallocates in play
    float _hintTimer = 0;
    bool _isPlayed_WarningTime = false;
    float _timerMax = 60;
    // A game's start spends one of the player's lives; bot games (the simulator,
    // headless bot runs) are not the player's and play without.
    bool _spendsLives = true;
    float _timer = 0;
    bool _itemMake = true;
    int _bombCnt = 2;
    int _scoreTemp = 0;

    // ---- sequences run by the board ----
    gt::SeqHandle Run(gt::Seq seq) { return _sequences.Start(std::move(seq)); }
    void StopAllSequences() { _sequences.StopAll(); }
    bool HasRunningSequences() const { return _sequences.HasRunning(); }

    // ---- per-frame input and hint timer ----
    void Update() override;
    // A block picked (pressed, or picked from the keyboard) that has not become a
    // swap yet is let go and the board is idle again; a running turn is untouched.
    void CancelSelection();
    // The one way a bomb goes off: armed, in hand, on a still board, no popup open.
    bool BombCanFire() const;
    void FireBomb(Block* block);

    // ---- keyboard play: a focus cursor over the board ----
    // Arrows move the cursor; Space or Enter picks the block under it (or fires an
    // armed bomb there); an arrow then swaps the picked block that way, by the
    // same rules as a drag. The cursor shows after the first key and hides on a press.
    void KeyboardInput();
    void HideBoardCursor();
    bool BoardCursorShown() const { return _cursorShown; }
    Position BoardCursorCell() const { return _cursorCell; }
    bool KeyboardPicked() const { return _keyPicked; }
    gt::Node* BoardCursorNode() const { return _cursor; }

    // ---- creation ----
    void CreateMap();
    void RemoveMapBlock(int x, int y);

    // ---- detection ----
    BlockSet& FindMatch(int x, int y, gt::Vector2 dir, eColor color, BlockSet& matchingTiles,
                        bool isFindHint);
    BlockSet& CheckMatch(Block* block, BlockSet& matchingBlocks);
    enum class GroupVariant { SwapTurn, BoardCheck };
    // Builds the match group of master block `m` into `match`.
    void BuildGroup(Block* m, Match& match, GroupVariant variant);

    // ---- the swap turn ----
    gt::Seq CheckDragCo(gt::Vector3 downPos);
    gt::Seq SwitchBlocks(gt::Vector3 offset);
    gt::Seq SwapMove(gt::Vector2 dir, Callback moveAnimEnd);
    void UnselectBlock();
    void InspectionEnd();

    // ---- move search, hint, shuffle, board check ----
    void FindMatchSystem();
    bool FindPossibleMatch();
    BlockSet& CheckMatchHint(int x, int y, eColor color, BlockSet& matchingBlocks);
    void ShowHint(bool _isShow);
    void ShuffleBlock();
    gt::Seq AllInspectNoMatch(BoolCallback _event);

    // ---- removal and items ----
    gt::Seq RemoveOrChangeBlocks(Match match, BoolCallback matchEvent);
    gt::SeqHandle UseItemWaitAnim(eItemAnimType itemType, gt::Vector3 masterPos, gt::Vector3 targetPos);
    gt::Seq UseItemWaitAnimCo(eItemAnimType itemType, gt::Vector3 masterPos, gt::Vector3 targetPos);
    gt::Seq EndingUseItem();
    gt::Seq ComposeItem(Block* _masterBlock, Block* _slaveBlock, Callback _event);

    // ---- gravity ----
    gt::Seq Falling();
    gt::Seq FallingOneLine(int x);
    Block* FindAboveBlock(Position abovePos);
    void PlayDropSound(int _cnt);

    // ---- bomb booster ----
    gt::Seq UseBooster(Block* booster);
    void BlitzHapticEnter(long _ms);

    // ---- scoring ----
    void AddPointSystem(const Match* match);
    void AddPointSystem(const BlockSet& beGoingToRemoveBlocks);
    void AddPoint(int value);
    void AddComboCount(int combo);
    void AddMoveCount();

    // ---- game lifecycle ----
    // Starts a game of `mode` (None keeps the last mode): the mode's settings, a
    // life spent, the board and the camera, then the start announcement, whose end
    // opens the board and starts the end watcher. `isShowAD` changes nothing.
    void GameStart(eGameMode mode, bool isShowAD = false);
    // Ends the game at once: every board sequence stops and the board goes.
    void GameExit();
    // The end watcher of the running game (started when the start announcement ends).
    gt::Seq CheckGameEndCo();
    // Leaves the running game for its result (the pause's Leave): no new turn, the
    // turn in progress finishes, then the end sequence. False when no game is
    // running or it is ending already.
    bool LeaveGame();
    // A game is on the board and its end sequence has not begun (it can be paused).
    bool GameInProgress() const { return !_allBlock.empty() && !_ending && !_leaving; }
    // True once the end sequence of the current game has run to its end.
    bool GameOverDone() const { return _gameOverDone; }
    // The result popup of the current game has been opened.
    bool ResultOpened() const { return _resultOpened; }
    // The ready phase of a board without a HUD lasts as long as the start announcement.
    static constexpr float ReadyTime = 1.5f;
    // The longest the end sequence waits for the leaderboard's answer before it
    // shows the result as not reported.
    static constexpr float ReportAnswerTimeout = 8.0f;
    // The bomb question of the Endless end watcher (the system's own words).
    static constexpr const char* AskBombTitle = "INFO";
    static constexpr const char* AskBombInfo = "DO YOU WAND TO USE THE BOMB ITEM?";
    // Bombs obtained through the end-of-game offer in this game, and whether the
    // question or the offer is waiting for its answer.
    int GetRewardCount() const { return _getRewardCnt; }
    bool WaitingForAnswer() const { return _waitRespond; }

    // True when (x, y) is a cell of the board.
    bool InBoard(int x, int y) const { return x >= 0 && y >= 0 && x < mapSizeX && y < mapSizeY; }

private:
    // The Blitz countdown has passed zero: the board takes no new turn.
    bool BlitzTimeUp() const;
    bool _blitzTimeUp = false; // set by the end watcher, cleared by the game start
    // The block whose collider lies under a world point.
    Block* BlockAt(gt::Vector3 world) const;
    // Destroys every block, tile and spawn point of the game and empties the grids.
    void DestroyBoardObjects();
    // A new press may start a selection: idle, nothing armed, no popup, clock not out.
    bool CanSelect() const;
    void PlaceBoardCursor();
    void ResetBoardCursor();
    gt::Seq ReadyCo();
    gt::Seq GameEndCo();
    gt::Seq LeaveCo();
    gt::Seq ReportTimeoutCo(std::uint32_t game);
    // The start announcement has ended: the game opens.
    void OnGameStartShown();
    // One life goes into the game; the refill clock starts when the count was full.
    void SpendLife();
    bool _noLifeLogged = false;
    // No bomb stays armed between games.
    void DisarmBomb();
    void FitCamera();
    // The Endless end watcher's question and its two answers.
    void AskUseBomb();
    void OnUseBombOk();
    void OnUseBombCancel();
    void OnBombOffer(bool isGet);
    // Reports the score (release builds) and opens the result popup with the answer.
    void ReportScoreAndShowResult();
    void OpenResult(ReportDelivery delivery);

    gt::Node* _boardRoot = nullptr;
    int _swapAnimEnd = 0;      // bounces of the current swap that have ended (outlives the turn's frame)
    Callback _swapMoveAnimEnd; // what a swap slide reports each bounce's end to
    bool _gameOverDone = false;
    bool _ending = false;       // the end sequence has begun
    bool _leaving = false;      // the player left the game for its result
    bool _resultOpened = false; // the result popup of this game has opened
    // Every game of the process has its own number, so an answer (a popup's, the
    // leaderboard's) that arrives after its game or its board has gone finds no
    // board to act on. The answers carry only the number: small enough to be
    // stored without allocating.
    std::uint32_t _gameId = 0;
    static std::uint32_t NewGameId();
    // The board of this world whose game `game` is still on it, or null.
    static GameManager* OfGame(std::uint32_t game);
    // The boards of a world, newest first, each linked to the one made before it.
    static inline gt::WorldSlot<GameManager> _boards;
    GameManager* _prevBoard = nullptr;
    int _getRewardCnt = 0;
    bool _waitRespond = false;
    gt::SeqHandle _endWatcher;
    gt::Node* _cursor = nullptr; // the keyboard focus cursor (under the board root)
    Position _cursorCell{};
    bool _cursorShown = false;
    bool _keyPicked = false; // the selected block was picked from the keyboard
    std::uint64_t _gameSeed = 0;
    gt::SeqOwner _sequences;
};
