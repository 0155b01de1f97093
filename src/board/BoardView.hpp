// What the board asks of the screen around it: the HUD's notices and counters,
// the popups a game opens (the bomb question, the bomb offer, the result), and
// whether anything covers the board. The user-interface owner (UIManager)
// answers through the HUD it holds; the board never reaches for the HUD or the
// popups itself, so it sits below them.
//
// Inst contract: per world, optional. Board tests run without one, so every
// caller checks it; without it nothing is shown and nothing covers the board.
#pragma once
#include "board/BoardTypes.hpp"
#include "platform/Sequence.hpp"
#include "platform/World.hpp"
#include "services/leaderboard/GameServices.hpp"

#include <functional>
#include <string_view>

class BoardView {
public:
    static inline gt::WorldSlot<BoardView> Inst;

    virtual ~BoardView() = default;

    // The notice that no move is left; the handle ends when the notice has played.
    virtual gt::SeqHandle ShowNoMatch() = 0;
    virtual void ShowPraise(int combo) = 0;
    virtual void SetScoreTxt(int score) = 0;

    // The Endless panel: its counters and its bomb toggle. False when there is no
    // Endless panel (the calls then do nothing).
    virtual bool HasEndlessPanel() const = 0;
    virtual void SetBombCount(int count) = 0;
    virtual void SetBombToggleValue(bool on) = 0;
    virtual void SetMatchCount(int count) = 0;

    // A popup is open or an advertisement covers the board: presses are not the board's.
    virtual bool BlocksBoard() const = 0;

    // ---- a game's course ----
    // Ready then Go; `onComplete` runs once when they have played. False when
    // there is no HUD to play them (the board then waits as long by itself).
    virtual bool ShowGameStart(Callback onComplete) = 0;
    // The graded end announcement with the score; the handle ends when it has played.
    virtual gt::SeqHandle ShowGameEnd() = 0;
    // The Blitz countdown shows `time` seconds left.
    virtual void SetTimer(float time) = 0;
    // The bomb question: `ok` or `cancel` runs when the player answers. False
    // when there are no popups to ask with.
    virtual bool AskUseBooster(std::string_view title, std::string_view info, std::function<void()> ok,
                               std::function<void()> cancel) = 0;
    // The offer of a bomb: `onResult(true)` once the player has obtained one,
    // false when the offer was declined. False when there are no popups to offer with.
    virtual bool OfferBooster(std::function<void(bool isGet)> onResult) = 0;
    // The result of the finished game over its board; `delivery` tells whether
    // the score reached the leaderboard, waits on this machine to be sent, or
    // reached none.
    virtual void ShowResult(ReportDelivery delivery) = 0;
    // Every popup the game opened closes (a game left for its result).
    virtual void CloseAllPopups() = 0;
};
