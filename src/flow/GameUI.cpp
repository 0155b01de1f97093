// The in-game HUD: layout, score display and the announcement queue.
#include "flow/GameUI.hpp"

#include "board/GameManager.hpp"
#include "flow/HudWidgets.hpp"
#include "platform/Frame.hpp"
#include "platform/Graphics.hpp"
#include "platform/Log.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Theme.hpp"
#include "player/Data.hpp"
#include "presentation/atlas/Sprites.hpp"

#include <algorithm>
#include <cmath>

namespace {
// Builds the HUD's nodes, animates the score and plays announcements in turn. Enter resets what
// the last game left and opens one mode panel; Exit closes the HUD and drops pending requests. A
// score change goes through SetScoreTxt to a text tween, plus a pop and a burst when a new step is
// reached. An announcement runs as a coroutine: it takes a number from Enqueue, waits until
// QueueHead returns it, then enters its label, whose completion callback calls Dequeue and so lets
// the next one start. Tweens and coroutines use this object, so the destructor stops them first.
constexpr float kModeY = 603;
constexpr float kScoreY = 540;
constexpr float kScoreFxLife = 0.8f;

std::string_view ModeName(eGameMode m) {
    switch (m) {
    case eGameMode::Blitz:
        return "BLITZ";
    case eGameMode::Endless:
        return "ENDLESS";
    case eGameMode::None:
        return "NONE";
    }
    return "";
}
} // namespace

GameUI::GameUI(gt::Node* canvasParent) {
    if (!canvasParent) {
        _ownRoot = std::make_unique<gt::Node>("Canvas");
        _ownRoot->space = gt::Space::Canvas;
        canvasParent = _ownRoot.get();
    }
    _root = canvasParent->CreateChild("GameUI");
    _top = _root->CreateChild("Top");

    _gameModeLabel = _top->CreateChild("GameModeLabel");
    _gameModeLabel->localPosition = {0, kModeY, 0};
    hud::MakeSprite(_gameModeLabel, "Back", bridge::UiSprite("panel"), {0, 0}, {230, 54}, gt::Color::White(),
                    4);
    _gameModeTxt = hud::MakeText(_gameModeLabel, "GameModeTxt", {0, 0}, 28, {0.8f, 0.9f, 1, 1}, 12);

    hud::MakeSprite(_top, "ScorePanel", bridge::UiSprite("panel"), {0, kScoreY}, {380, 92},
                    gt::Color::White(), 4);
    // Sorted between the panel (4) and the digits (14), so the burst plays behind the score and
    // never hides it.
    _scoreFx = hud::MakeSprite(_top, "ScoreFx", bridge::ItemSprite("fx_firework"), {0, kScoreY}, {260, 260},
                               {1, 0.85f, 0.4f, 1}, 6);
    _scoreTxt = hud::MakeText(_top, "ScoreTxt", {0, kScoreY}, 60, gt::Color::White(), 14);
    _scoreFx->SetActive(false);
    hud::SetText(_scoreTxt, "0");
    _textFrom.reserve(24);
    _textTo.reserve(24);
    // The longest int, "-2,147,483,648", takes 14 characters, so rebuilding this string on every
    // tween step needs no allocation.
    _textShown.reserve(24);

    _blitzModeUI = std::make_unique<BlitzModeUI>(_top);
    // Hangs under _root, not _top: FitToScreen moves _top, and this panel must keep its place
    // below the board.
    _endlessModeUI = std::make_unique<EndlessModeUI>(_root);
    blitz = _blitzModeUI.get();
    endless = _endlessModeUI.get();
    _noMatchLabel = std::make_unique<NoMatchDirection>(_root);
    _praiseLabel = std::make_unique<PraiseDirection>(_root);
    _gameStartLabel = std::make_unique<ReadyDirection>(_root);
    _gameEndLabel = std::make_unique<EndDirection>(_root);

    _root->SetActive(false);
}

GameUI::~GameUI() {
    _seq.StopAll();
    gt::Tweens::KillAll(_scoreTxt);
    _gameEndLabel.reset();
    _gameStartLabel.reset();
    _praiseLabel.reset();
    _noMatchLabel.reset();
    _endlessModeUI.reset();
    _blitzModeUI.reset();
    // A borrowed canvas outlives the HUD, so the HUD's subtree is taken off it; a canvas of its
    // own goes with _ownRoot.
    if (!_ownRoot && _root->Parent()) _root->Parent()->Detach(_root);
}

void GameUI::SetInterface(gt::ui::Root& ui, std::function<void()> onPause) {
    using namespace gt::ui;
    _ui = &ui;
    _onPause = std::move(onPause);
    // Under the popups (which cover it), over nothing else of the game.
    _buttonLayer = ui.AddLayer("Hud", 0, Fit::SafeArea);
    _pauseBtn = _buttonLayer->Add<Button>("Pause", ButtonStyle::Round);
    _pauseBtn->Place(Align::TopLeft, {theme::size::SmallRoundButton, theme::size::SmallRoundButton},
                     {20, 20});
    _pauseBtn->SetIcon("icon_pause");
    _pauseBtn->AddListener([this] {
        if (_onPause) _onPause();
    });
    // The bomb plate of the Endless panel is drawn by the panel; this is its press area.
    _bombBtn = _buttonLayer->Add<Button>("Bomb", ButtonStyle::Plain);
    // With the panel, under the board (the plate's position is from the middle of the 1280 canvas).
    _bombBtn->Place(Align::Center, EndlessModeUI::BombPlateSize, EndlessModeUI::BombPlatePosition);
    _bombBtn->AddListener([this] { _endlessModeUI->TapBombToggle(); });
    // Copies the HUD's present state, so the buttons stay hidden if this runs before Enter.
    _buttonLayer->SetActive(_root->ActiveSelf());
}

void GameUI::FitToScreen() {
    // The top of the screen the HUD may use: the safe part of the portrait area.
    float top = gt::Canvas::PortraitSize().y * 0.5f;
    if (_ui) {
        const gt::ui::Rect safe = _ui->FitRect(gt::ui::Fit::SafeArea);
        // The rectangle's y is its lower edge, measured from the middle of the canvas, so the sum
        // is comparable to the half height above.
        top = safe.y + safe.h;
    }
    // The layout is made for the 1280 canvas, whose top is 640 above the middle.
    _top->localPosition.y = top - gt::Canvas::ReferenceHeight * 0.5f;
}

void GameUI::Enter(eGameMode mode) {
    _mode = mode;
    FitToScreen();
    // A new game's announcements never wait behind those of the game before it
    // (one left during its start, or restarted at once).
    _noMatchLabel->Exit();
    _gameStartLabel->Exit();
    _gameEndLabel->Exit();
    _praiseLabel->Exit();
    // Request numbers keep counting up across games, so a late callback from the previous one
    // cannot match a new request in Dequeue.
    ClearQueue();
    _seq.StopAll();
    _scoreFx->SetActive(false);
    // Without this reset, a new game would not celebrate until it passed the highest step of the
    // last one.
    _scoreFxIdx = 0;
    _gameModeLabel->SetActive(true);
    hud::SetText(_gameModeTxt, ModeName(mode));
    _textTween.Kill();
    hud::SetText(_scoreTxt, "0");
    // One mode panel at a time, also when the mode changes without leaving the HUD.
    if (mode == eGameMode::Endless) {
        _blitzModeUI->Exit();
        _endlessModeUI->Enter();
    } else {
        _endlessModeUI->Exit();
        _blitzModeUI->Init(false);
        _blitzModeUI->Enter();
    }
    _root->SetActive(true);
    // The layer exists only after SetInterface; the HUD also opens without it.
    if (_buttonLayer) {
        _buttonLayer->SetActive(true);
        _bombBtn->SetActive(mode == eGameMode::Endless);
    }
}

void GameUI::Exit() {
    _endlessModeUI->Exit();
    _blitzModeUI->Exit();
    _gameModeLabel->SetActive(false);
    _noMatchLabel->Exit();
    _gameStartLabel->Exit();
    _gameEndLabel->Exit();
    _praiseLabel->Exit();
    _root->SetActive(false);
    if (_buttonLayer) _buttonLayer->SetActive(false);
    // Stopped before the resets below, or a running tween would write its own scale or text over
    // them.
    gt::Tweens::KillAll(_scoreTxt);
    hud::SetUniformScale(_scoreTxt, 1);
    hud::SetText(_scoreTxt, "0");
    ClearQueue();
    _seq.StopAll(); // requests still waiting for their turn have nothing left to wait for
}

// Integer division gives the step reached: 99,990 is step 0, 100,010 is step 1. A jump from 90,000
// to 310,000 celebrates once and stores 3, and a lower score later does not lower the stored step.
void GameUI::SetScoreTxt(int n) {
    const int q = n / CelebrationStep;
    if (q > _scoreFxIdx) {
        _scoreFxIdx = q;
        _scoreFx->SetActive(false);
        // Also cancels the snap back still pending from an earlier celebration. It must come
        // before StartTextTween, whose tween runs on the same node and would be killed too.
        gt::Tweens::KillAll(_scoreTxt);
        _scoreFx->SetActive(true);
        _scoreFxTime = 0;
        StartTextTween(n);
        // Starts from the current scale, so a celebration that interrupts a pop grows on without a
        // jump.
        const float from = _scoreTxt->localScale.x;
        // The pop ends at 0.25 s and the snap back starts at 0.35 s, which leaves 0.1 s at full
        // size.
        gt::Tweens::To(_scoreTxt, from, 1.8f, 0.25f, gt::Ease::OutQuad,
                       [this](float s) { hud::SetUniformScale(_scoreTxt, s); });
        // After the longer of the text and the pop, a short hold, then a snap back.
        gt::Tweens::ToDelayed(_scoreTxt, 0.35f, 1.8f, 1.0f, 0.03f, gt::Ease::OutQuad,
                              [this](float s) { hud::SetUniformScale(_scoreTxt, s); });
    } else {
        StartTextTween(n);
    }
}

void GameUI::StartTextTween(int n) {
    // The newest target wins: an older text tween would only write a stale number.
    _textTween.Kill();
    // Takes what is on screen, perhaps a half-replaced number, so an interrupted tween continues
    // from there.
    _textFrom = _scoreTxt->text->text;
    _textTo = hud::Thousands(n);
    _textTween = gt::Tweens::To(_scoreTxt, 0, 1, 0.2f, gt::Ease::Linear, [this](float p) { ApplyText(p); });
}

void GameUI::ApplyText(float progress) {
    // Characters of the new text replace the old ones from the left.
    const std::size_t k =
        std::min(_textTo.size(), static_cast<std::size_t>(std::lround(progress * _textTo.size())));
    // From "9,990" to "10,020" at half progress, k is 3: "10," from the new text, then "90" from
    // the old, shows "10,90".
    _textShown.assign(_textTo, 0, k);
    // The check is needed because append throws when k lies beyond the old text, as when "999"
    // grows to "1,005".
    if (k < _textFrom.size()) _textShown.append(_textFrom, k, std::string::npos);
    hud::SetText(_scoreTxt, _textShown);
}

void GameUI::AnimateScoreFx(float dt) {
    if (!_scoreFx->ActiveSelf()) return;
    _scoreFxTime += dt;
    // Clamped so the alpha stops at 0. At 0.4 s u is 0.5, which gives scale 1.2, alpha 0.5 and a
    // rotation of 20.
    const float u = std::min(_scoreFxTime / kScoreFxLife, 1.0f);
    hud::SetUniformScale(_scoreFx, 0.5f + 0.8f * gt::Evaluate(gt::Ease::OutCubic, u));
    hud::SetAlpha(_scoreFx, 1.0f - u);
    _scoreFx->localRotation = 40.0f * u;
}

void GameUI::Update() {
    AnimateScoreFx(gt::Frame::DeltaTime());
}

// ---- announcement queue ----

int GameUI::Enqueue() {
    // A full ring refuses the new request and keeps the waiting ones; the caller's coroutine ends
    // on the -1 without entering its label.
    if (_qCount == static_cast<int>(_q.size())) {
        gt::Log("GameUI: announcement queue full; request dropped");
        return -1;
    }
    const int id = _nextRequest++;
    // The first free slot follows the last waiting request and wraps: head 14 with 3 waiting gives
    // slot 1.
    _q[static_cast<std::size_t>((_qHead + _qCount) % static_cast<int>(_q.size()))] = id;
    ++_qCount;
    return id;
}

// Only the request at the head can leave. An empty queue reports -1, which no request number
// equals.
void GameUI::Dequeue(int id) {
    if (QueueHead() != id) return; // emptied by Exit meanwhile
    _qHead = (_qHead + 1) % static_cast<int>(_q.size());
    --_qCount;
}

gt::SeqHandle GameUI::ShowGameStart(DirectionRoot::Done _onComplete) {
    return _seq.Start(ShowGameStartCo(std::move(_onComplete)));
}
gt::SeqHandle GameUI::ShowGameEnd() {
    return _seq.Start(ShowGameEndCo());
}
gt::SeqHandle GameUI::ShowNoMatch() {
    return _seq.Start(ShowNoMatchCo());
}
gt::SeqHandle GameUI::ShowPraise(int idx) {
    return _seq.Start(ShowPraiseCo(idx));
}

gt::Seq GameUI::ShowNoMatchCo() {
    const int id = Enqueue();
    if (id < 0) co_return;
    if (QueueHead() != id) co_await gt::Until([this, id] { return QueueHead() == id; });
    // Cleared before Enter, or the value left by the previous notice would end the wait below at
    // once.
    _noMatchDone = false;
    _noMatchLabel->Enter([this, id] {
        _noMatchDone = true;
        Dequeue(id);
    });
    co_await gt::Until([this] { return _noMatchDone; });
    _noMatchLabel->node->SetActive(false);
}

gt::Seq GameUI::ShowPraiseCo(int idx) {
    const int id = Enqueue();
    if (id < 0) co_return;
    if (QueueHead() != id) co_await gt::Until([this, id] { return QueueHead() == id; });
    // The coroutine ends here while the label still plays, so the callback captures its own copy
    // of id and frees the turn later.
    _praiseLabel->Enter(idx, [this, id] {
        _praiseLabel->node->SetActive(false);
        Dequeue(id);
    });
}

// Taking onComplete by value keeps it in the coroutine's frame while the request waits.
gt::Seq GameUI::ShowGameStartCo(DirectionRoot::Done onComplete) {
    const int id = Enqueue();
    if (id < 0) co_return;
    if (QueueHead() != id) co_await gt::Until([this, id] { return QueueHead() == id; });
    // Stored only when the turn comes, so a start request still waiting cannot replace the
    // callback of the one playing.
    _onGameStartShown = std::move(onComplete);
    _gameStartLabel->Enter([this, id] {
        _gameStartLabel->node->SetActive(false);
        // Moved out before the call, so the callback may itself change the member. It runs before
        // Dequeue, which holds back the next announcement until it returns.
        DirectionRoot::Done done = std::move(_onGameStartShown);
        _onGameStartShown = nullptr;
        if (done) done();
        Dequeue(id);
    });
}

gt::Seq GameUI::ShowGameEndCo() {
    const int id = Enqueue();
    if (id < 0) co_return;
    if (QueueHead() != id) co_await gt::Until([this, id] { return QueueHead() == id; });
    // Done when the turn comes, not at the request, so the panel keeps its playing state while
    // earlier announcements finish.
    if (_mode == eGameMode::Endless)
        _endlessModeUI->GameEnd();
    else
        _blitzModeUI->GameEnd();
    _gameEndDone = false;
    _gameEndLabel->Enter(Data::Inst ? Data::Inst->Score() : 0, [this, id] {
        _gameEndDone = true;
        Dequeue(id);
    });
    co_await gt::Until([this] { return _gameEndDone; });
    // The callback has already freed the queue, so the label's extra second on screen does not
    // delay the next announcement.
    co_await gt::Seconds(1.0);
    _gameEndLabel->node->SetActive(false);
}
