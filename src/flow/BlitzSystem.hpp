// The blitz stack of Blitz mode: every matching swap made before the current
// level's timer runs out climbs one level (up to nine, then a bonus grows), the
// level multiplies the score, speeds up the block motion from level 6, switches
// to the blitz music at the top and lights more effects around the stack gauge.
//
// Lifetime: built after BlockMotionController (it captures the motion values
// it later scales). Its gauge, multiplier text and effect objects are built
// under the HUD node it is given, which must outlive it; without one it keeps
// them in a root of its own. Its per-frame step runs as a Behaviour. The board
// holds it as its BlitzStack.
#pragma once
#include "board/BlitzStack.hpp"
#include "board/GameStats.hpp"
#include "flow/HudWidgets.hpp"
#include "platform/Behaviour.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"

#include <array>
#include <memory>
#include <vector>

class BlitzSystem : public gt::Behaviour, public BlitzStack {
public:
    explicit BlitzSystem(gt::Node* hudParent = nullptr);
    ~BlitzSystem() override;

    // A new Blitz game: level 0, bonus 1, the gauge empty with room for every level.
    void Init() override;
    // The ready phase is over: the stack runs, and its time at each level counts.
    void Enter() override {
        _isEnter = true;
        _running = true;
    }
    // One matching swap: the next level (or, at the top, one more bonus).
    void SetStack() override;
    void Pause() override { _isEnter = false; }
    void Restart() override { _isEnter = true; }
    // Time is up (or the game is left): the stack falls to 0 and the effects go off.
    void Exit() override;
    // Effects and gauge colour of the current level.
    void CheckEffect();

    int GetStack() const override { return _stackIdx + 1; }
    int StackIndex() const override { return _stackIdx; }
    bool IsBlitz() const override { return _stackIdx > 8; }
    int BonusStack() const override { return _bonusStack; }
    int LevelCount() const { return static_cast<int>(_stackTime.size()); }
    void SetStats(GameStats* stats) override { _stats = stats; }

    void Update() override;

    // ---- state ----
    bool _isEnter = false;
    float _amount = 0;    // summed durations of the completed levels below the current one
    float _currTimer = 0; // time left on the current level
    int _stackIdx = 0;
    int _bonusStack = 1;
    // Duration of each level: entry i belongs to level i + 1. The levels get
    // shorter as the stack climbs, so the top takes a steady rhythm to hold.
    std::vector<float> _stackTime{3.0f, 2.8f, 2.6f, 2.4f, 2.2f, 2.0f, 1.9f, 1.8f, 1.7f};
    float _sliderResetTime = 0; // gauge units per second while it drains
    float _dragSpeed_org = 0, _timerMin_org = 0, _timerMax_org = 0;

    // ---- look ----
    hud::Gauge _timerSd;
    gt::Node* _timerImg = nullptr; // the gauge's fill, recoloured by level
    gt::Node* _blitzMultiplyTxt = nullptr;
    gt::Node* _timerGroundFx = nullptr;
    gt::Node* _timerRightFx = nullptr;
    std::array<gt::Node*, 3> _backPanelFxs{};
    std::array<gt::Node*, 3> _topBannerFxs{};
    std::array<gt::Node*, 3> _botBannerFxs{};
    gt::Color _timerColor_Defalt{0.45f, 0.85f, 1.0f, 1};
    gt::Color _timerColor_456{0.45f, 1.0f, 0.55f, 1};
    gt::Color _timerColor_78{1.0f, 0.85f, 0.3f, 1};
    gt::Color _timerColor_9{1.0f, 0.45f, 0.2f, 1};
    gt::Color _timerColor_10{1.0f, 0.25f, 0.75f, 1};

    gt::Node* Root() const { return _root; }

private:
    void BuildLook(gt::Node* parent);
    void SetBlitzStackTxt();
    void UpdateMotionSpeed();
    void UpdateAmount();
    void SetGaugeColor(gt::Color c);
    void AnimateEffects();

    std::unique_ptr<gt::Node> _ownRoot;
    gt::Node* _root = nullptr;
    float _fxClock = 0;    // drives the glow of the lit effects
    bool _running = false; // between the game's Enter and its Exit
    GameStats* _stats = nullptr;
};
