// The in-game HUD: the mode's name, the animated score (with a celebration at
// every new hundred thousand), the Blitz or Endless panel, and the queue that
// plays announcements one at a time. The pieces along the top of the screen
// stay under the top of the safe area, however tall the window; the Endless
// counters stay under the board, which keeps its place on the canvas.
//
// Lifetime: builds its objects under the canvas node it is given, which must
// outlive it (without one it keeps a root of its own). Owns its panels,
// announcements, sequences and tweens; destroying it ends them all.
#pragma once
#include "board/BoardTypes.hpp"
#include "flow/Announcements.hpp"
#include "flow/BlitzModeUI.hpp"
#include "flow/EndlessModeUI.hpp"
#include "platform/Behaviour.hpp"
#include "platform/Scene.hpp"
#include "platform/Sequence.hpp"
#include "platform/Tween.hpp"

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace gt::ui {
class Button;
class Root;
class Widget;
} // namespace gt::ui

class GameUI : public gt::Behaviour {
public:
    explicit GameUI(gt::Node* canvasParent = nullptr);
    ~GameUI() override;

    static constexpr int CelebrationStep = 100000;

    // Opens the HUD for a game of `mode`, with the mode's panel and music.
    void Enter(eGameMode mode);
    void Exit();
    // Follows the window's shape: the top pieces go under the top of the safe area
    // (Enter does it too; call it when the window changes).
    void FitToScreen();

    // Shows `n` with a short text tween; each new whole hundred thousand also
    // pops the text and replays the score effect.
    void SetScoreTxt(int n);

    // Queue an announcement; it plays when the ones before it have finished.
    // The handle ends when the start, praise announcement has started, and when
    // the no-match notice, end announcement (and its second after) has finished;
    // callers may ignore it. `_onComplete` runs when Go has been shown.
    gt::SeqHandle ShowGameStart(DirectionRoot::Done _onComplete);
    gt::SeqHandle ShowNoMatch();
    gt::SeqHandle ShowPraise(int idx);
    // The end with the grade of Data.Score; the mode panel enters its end state first.
    gt::SeqHandle ShowGameEnd();

    // The HUD's buttons, on the interface layer `ui` (which must outlive the HUD):
    // the pause button at the top left runs `onPause`; a press on the Endless
    // panel's bomb plate taps the bomb toggle. They show while the HUD is open.
    void SetInterface(gt::ui::Root& ui, std::function<void()> onPause);
    gt::ui::Button* PauseButton() const { return _pauseBtn; }
    gt::ui::Button* BombButton() const { return _bombBtn; }

    // The score effect's animation.
    void Update() override;

    bool IsOpen() const { return _root->ActiveSelf(); }
    int PendingAnnouncements() const { return _qCount; }

    EndlessModeUI* endless = nullptr; // the Endless panel (owned here)
    BlitzModeUI* blitz = nullptr;     // the Blitz panel (owned here)

    gt::Node* _gameModeLabel = nullptr;
    gt::Node* _gameModeTxt = nullptr;
    gt::Node* _scoreTxt = nullptr;
    gt::Node* _scoreFx = nullptr;
    int _scoreFxIdx = 0;

    PraiseDirection& Praise() { return *_praiseLabel; }
    NoMatchDirection& NoMatch() { return *_noMatchLabel; }
    ReadyDirection& GameStartLabel() { return *_gameStartLabel; }
    EndDirection& GameEndLabel() { return *_gameEndLabel; }
    gt::Node* Root() const { return _root; }
    // Where pieces along the top of the HUD go (the blitz stack's gauge among them):
    // at the 1280 canvas's place at 9:16, under the safe area's top in any window.
    gt::Node* Top() const { return _top; }

private:
    void StartTextTween(int n);
    void ApplyText(float progress);
    void AnimateScoreFx(float dt);

    // A small first-in first-out ring of request numbers: steady play never allocates.
    int Enqueue();
    int QueueHead() const { return _qCount > 0 ? _q[static_cast<std::size_t>(_qHead)] : -1; }
    void Dequeue(int id);
    void ClearQueue() { _qHead = _qCount = 0; }

    gt::Seq ShowGameStartCo(DirectionRoot::Done onComplete);
    gt::Seq ShowNoMatchCo();
    gt::Seq ShowPraiseCo(int idx);
    gt::Seq ShowGameEndCo();

    std::unique_ptr<gt::Node> _ownRoot;
    gt::ui::Root* _ui = nullptr;
    gt::ui::Widget* _buttonLayer = nullptr;
    gt::ui::Button* _pauseBtn = nullptr;
    gt::ui::Button* _bombBtn = nullptr;
    std::function<void()> _onPause;
    gt::Node* _root = nullptr;
    gt::Node* _top = nullptr;
    std::unique_ptr<EndlessModeUI> _endlessModeUI;
    std::unique_ptr<BlitzModeUI> _blitzModeUI;
    std::unique_ptr<PraiseDirection> _praiseLabel;
    std::unique_ptr<NoMatchDirection> _noMatchLabel;
    std::unique_ptr<ReadyDirection> _gameStartLabel;
    std::unique_ptr<EndDirection> _gameEndLabel;
    eGameMode _mode = eGameMode::None;

    std::string _textFrom, _textTo, _textShown;
    gt::TweenHandle _textTween;
    float _scoreFxTime = 0;

    std::array<int, 16> _q{};
    int _qHead = 0, _qCount = 0, _nextRequest = 0;
    bool _noMatchDone = false;
    bool _gameEndDone = false;
    DirectionRoot::Done _onGameStartShown; // what the start announcement's end opens

    gt::SeqOwner _seq; // declared last: its sequences go before the objects they use
};
