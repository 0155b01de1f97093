// The blitz stack: level climbing, the per-level timer, the speed-up, the music
// switch at the top, and the gauge with its effects.
#include "flow/BlitzSystem.hpp"

#include "board/BlockMotionController.hpp"
#include "board/GameManager.hpp"
#include "platform/Frame.hpp"
#include "platform/Graphics.hpp"
#include "platform/Log.hpp"
#include "platform/Tween.hpp"
#include "presentation/atlas/Sprites.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "services/HapticManager.hpp"

#include <fmt/format.h>

#include <cmath>
#include <numeric>

namespace {

// Blends each channel, alpha included, in a straight line: t = 0 gives a and t = 1 gives b. t is
// not clamped, so a value outside 0 to 1 goes past the end colours.
gt::Color Lerp(gt::Color a, gt::Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Where the stack sits on the 720 x 1280 canvas: under the score, above the board.
constexpr gt::Vector2 kAnchor{0, 405};
constexpr gt::Vector2 kGaugeSize{500, 26};
constexpr float kGaugeX = -40;

} // namespace

// BlockMotionController::Inst must exist by now, as it is dereferenced unchecked. Its values are
// read before this object scales them: later speed-ups multiply these originals, so factors do not
// pile up from level to level. CheckEffect comes last because at level 0 it switches off the
// effects BuildLook has just made.
BlitzSystem::BlitzSystem(gt::Node* hudParent) {
    const BlockMotionController& m = *BlockMotionController::Inst;
    _dragSpeed_org = m.dragSpeed;
    _timerMin_org = m.timerMin;
    _timerMax_org = m.timerMax;
    if (!hudParent) {
        _ownRoot = std::make_unique<gt::Node>("BlitzSystem");
        _ownRoot->space = gt::Space::Canvas;
    }
    BuildLook(hudParent ? hudParent : _ownRoot.get());
    Init();
    CheckEffect();
}

// The colour tweens capture this, so they must end before the members go. A root under the HUD is
// detached from it here; one under _ownRoot goes with that pointer.
BlitzSystem::~BlitzSystem() {
    gt::Tweens::KillAll(this);
    if (!_ownRoot && _root && _root->Parent()) _root->Parent()->Detach(_root);
}

void BlitzSystem::BuildLook(gt::Node* parent) {
    _root = parent->CreateChild("BlitzSystem");
    _root->localPosition = {kAnchor.x, kAnchor.y, 0};

    // Back panel glows, one per tier, behind the gauge.
    const gt::Color backTint[3] = {{0.4f, 0.8f, 1, 0.55f}, {1, 0.8f, 0.3f, 0.6f}, {1, 0.35f, 0.8f, 0.7f}};
    const float backWidth[3] = {600, 660, 720};
    for (int i = 0; i < 3; ++i)
        _backPanelFxs[i] =
            hud::MakeSprite(_root, fmt::format("BackPanelFx{}", i), bridge::ItemSprite("fx_beam"),
                            {kGaugeX, 0}, {backWidth[i], 70.0f + 20.0f * i}, backTint[i], 2 + i);

    _timerGroundFx = hud::MakeSprite(_root, "TimerGroundFx", bridge::ItemSprite("fx_beam"), {kGaugeX, -22},
                                     {kGaugeSize.x + 60, 24}, {1, 0.4f, 0.9f, 0.9f}, 6);

    _timerSd = hud::Gauge(_root, "StackGauge", {kGaugeX, 0}, kGaugeSize, 8);
    _timerImg = _timerSd.Fill();

    _timerRightFx = hud::MakeSprite(_root, "TimerRightFx", bridge::ItemSprite("fx_firework"),
                                    {kGaugeX + kGaugeSize.x * 0.5f, 0}, {90, 90}, {1, 0.9f, 0.5f, 1}, 11);

    // Sparkle rows above and below the gauge, one row per tier, wider as the tier rises.
    const gt::Color sparkTint[3] = {{0.6f, 0.9f, 1, 1}, {1, 0.9f, 0.4f, 1}, {1, 0.5f, 0.9f, 1}};
    for (int i = 0; i < 3; ++i) {
        for (int side = 0; side < 2; ++side) {
            gt::Node* row = _root->CreateChild(fmt::format("{}BannerFx{}", side == 0 ? "Top" : "Bot", i));
            row->localPosition = {kGaugeX, side == 0 ? 34.0f : -34.0f, 0};
            const int sparks = 3 + 2 * i;
            for (int k = 0; k < sparks; ++k) {
                // Centres the row on its own origin. With 3 sparks the step is 500 / 3, about 167,
                // giving x = -167, 0 and 167; with 7 the step is about 71 and the row runs from
                // -214 to 214.
                const float x = (k - (sparks - 1) * 0.5f) * (kGaugeSize.x / static_cast<float>(sparks));
                hud::MakeSprite(row, "Spark", bridge::ItemSprite("fx_spark"), {x, 0}, {26, 26}, sparkTint[i],
                                12);
            }
            (side == 0 ? _topBannerFxs : _botBannerFxs)[i] = row;
        }
    }

    _blitzMultiplyTxt = hud::MakeText(_root, "BlitzMultiplyTxt", {kGaugeX + kGaugeSize.x * 0.5f + 70, 0}, 40,
                                      {1, 0.95f, 0.6f, 1}, 14);
}

// The gauge's maximum is the sum of all level times, 20.4 with the default table, so one gauge
// unit is one second of level time. Effects and motion values are not touched here; CheckEffect
// handles those.
void BlitzSystem::Init() {
    _isEnter = false;
    _running = false;
    _amount = 0;
    _currTimer = 0;
    _stackIdx = 0;
    _bonusStack = 1;
    _timerSd.SetMaxValue(std::accumulate(_stackTime.begin(), _stackTime.end(), 0.0f));
    _timerSd.SetValue(0);
    SetBlitzStackTxt();
}

// The number shown is one above the level, matching GetStack: level 0 reads "x 1" and level 9
// reads "x 10".
void BlitzSystem::SetBlitzStackTxt() {
    hud::SetText(_blitzMultiplyTxt, fmt::format("x {}", _stackIdx + 1));
}

// Does nothing while paused or before Enter. An empty level table also returns early, since the
// index into _stackTime below would otherwise be -1.
void BlitzSystem::SetStack() {
    if (!_isEnter) return;
    const int levels = LevelCount();
    if (levels == 0) return;
    // Tested before the increment, so with nine levels it holds only on the step from 8 to 9, and
    // later bonus swaps do not start the track again. PlayMusic leaves other tracks running, hence
    // the separate stop.
    if (_stackIdx == levels - 1) {
        bridge::PlayMusic(bridge::Sound::Game_music_2_blitz, true);
        bridge::StopMusic(bridge::Sound::Game_music_2, true);
    }
    ++_stackIdx;
    // At the top the level is put back and the bonus grows instead: from level 9 the index becomes
    // 10, returns to 9, and _bonusStack goes from 1 to 2. The level's timer is still refilled
    // below.
    if (_stackIdx > levels) {
        _stackIdx = levels;
        ++_bonusStack;
        if (_stats) ++_stats->topBonuses;
    }
    if (_stats && _stackIdx > _stats->topLevel) _stats->topLevel = _stackIdx;
    if (_stackIdx >= 9 && HapticManager::Inst) HapticManager::Inst->Enter(10);
    UpdateMotionSpeed();
    CheckEffect();
    // _stackIdx is at least 1 here, so the entry exists. This must precede UpdateAmount, which
    // adds _currTimer to the gauge value.
    _currTimer = _stackTime[static_cast<std::size_t>(_stackIdx - 1)];
    UpdateAmount();
    SetBlitzStackTxt();
}

void BlitzSystem::UpdateMotionSpeed() {
    float f = 1.0f;
    switch (_stackIdx) {
    case 6:
        f = 1.4f;
        break;
    case 7:
        f = 1.6f;
        break;
    case 8:
        f = 1.8f;
        break;
    case 9:
        f = 2.0f;
        break;
    default:
        break;
    }
    BlockMotionController& m = *BlockMotionController::Inst;
    m.dragSpeed = _dragSpeed_org * f;
    m.timerMin = _timerMin_org / f;
    m.timerMax = _timerMax_org / f;
}

// Sums the levels below the current one, whose own time is in _currTimer. At level 3 that is 3.0 +
// 2.8 = 5.8, and with a full 2.6 s timer the gauge shows 8.4. At level 1 the loop does not run.
void BlitzSystem::UpdateAmount() {
    _amount = 0;
    for (int i = 0; i <= _stackIdx - 2; ++i)
        _amount += _stackTime[static_cast<std::size_t>(i)];
    _timerSd.SetValue(_currTimer + _amount);
}

void BlitzSystem::Exit() {
    _isEnter = false;
    _running = false;
    _currTimer = 0;
    _stackIdx = 0;
    CheckEffect();
}

void BlitzSystem::SetGaugeColor(gt::Color c) {
    if (_timerImg && _timerImg->sprite) _timerImg->sprite->color = c;
}

// Each level only adds to what is already lit, which works because SetStack climbs one level at a
// time and passes through every case. Nothing is switched off until the stack falls to 0, so a new
// effect must also be cleared in the first case.
void BlitzSystem::CheckEffect() {
    switch (_stackIdx) {
    case 0:
    case 1:
    case 2:
        gt::Tweens::KillAll(this); // a level-9 colour sweep must not repaint the reset gauge
        SetGaugeColor(_timerColor_Defalt);
        // A fall to 0 calls CheckEffect but not UpdateMotionSpeed, so this is where the sped-up
        // motion returns to normal.
        BlockMotionController::Inst->dragSpeed = _dragSpeed_org;
        BlockMotionController::Inst->timerMin = _timerMin_org;
        BlockMotionController::Inst->timerMax = _timerMax_org;
        for (int i = 0; i < 3; ++i) {
            _backPanelFxs[i]->SetActive(false);
            _topBannerFxs[i]->SetActive(false);
            _botBannerFxs[i]->SetActive(false);
        }
        _timerGroundFx->SetActive(false);
        _timerRightFx->SetActive(false);
        break;
    case 3:
        _backPanelFxs[0]->SetActive(true);
        SetGaugeColor(_timerColor_456);
        break;
    case 4:
        _topBannerFxs[0]->SetActive(true);
        _botBannerFxs[0]->SetActive(true);
        break;
    case 6:
        _backPanelFxs[1]->SetActive(true);
        SetGaugeColor(_timerColor_78);
        break;
    case 7:
        _topBannerFxs[1]->SetActive(true);
        _botBannerFxs[1]->SetActive(true);
        break;
    case 8:
        _timerRightFx->SetActive(true);
        SetGaugeColor(_timerColor_9);
        break;
    case 9: {
        // Bonus swaps at the top come here again. The running sweep is stopped first, and the new
        // one starts from the colour now on the gauge, so the colour does not jump.
        gt::Tweens::KillAll(this);
        const gt::Color from = _timerImg && _timerImg->sprite ? _timerImg->sprite->color : _timerColor_9;
        gt::Tweens::To(
            this, 0, 1, 0.3f, gt::Ease::OutQuad,
            [this, from](float t) { SetGaugeColor(Lerp(from, _timerColor_10, t)); },
            [this] {
                // The way back starts when the first tween completes and has the same owner, so
                // KillAll(this) stops the sweep in either half.
                gt::Tweens::To(this, 0, 1, 0.5f, gt::Ease::OutQuad,
                               [this](float t) { SetGaugeColor(Lerp(_timerColor_10, _timerColor_9, t)); });
            });
        _timerGroundFx->SetActive(true);
        _topBannerFxs[2]->SetActive(true);
        _botBannerFxs[2]->SetActive(true);
        _backPanelFxs[2]->SetActive(true);
        break;
    }
    default:
        break; // 5 and above 9 change nothing
    }
}

void BlitzSystem::Update() {
    const float dt = gt::Frame::DeltaTime();
    // The stack belongs to Blitz games; an Endless HUD shows none of it.
    if (GameManager::Inst) _root->SetActive(GameManager::Inst->_mode == eGameMode::Blitz);
    // The glow is for the eye alone: a world that draws nothing (a simulation, a
    // server's replay check) skips it.
    if (gt::HasRenderer()) AnimateEffects();
    // Depends on _running, not _isEnter, so time spent paused is counted at the current level too.
    // Level 0 has an entry of its own.
    if (_running && _stats && _stackIdx >= 0 && _stackIdx < GameStats::Levels)
        _stats->secondsAtLevel[static_cast<std::size_t>(_stackIdx)] += dt;
    if (!_isEnter) return; // neither the level timer nor the drain moves
    if (_currTimer > 0) {
        _currTimer -= dt;
        _timerSd.SetValue(_currTimer + _amount);
        // Landing exactly on zero also ends the level; otherwise the stack would
        // stand at a level whose time is gone.
        if (_currTimer <= 0) {
            _currTimer = 0;
            if (_stackIdx == LevelCount()) {
                bridge::StopMusic(bridge::Sound::Game_music_2_blitz, true);
                bridge::PlayMusic(bridge::Sound::Game_music_2, true);
            }
            // Drain speed that empties the gauge in about 0.1 s whatever its height: a value of
            // 5.8 gives 58 units per second. The drain itself happens in the else branch on later
            // frames, and a swap made meanwhile refills the timer and takes over.
            _sliderResetTime = _timerSd.Value() / 0.1f;
            _amount = 0;
            _stackIdx = 0;
            _bonusStack = 1;
            CheckEffect();
            SetBlitzStackTxt();
        }
    } else if (_timerSd.Value() > 0) {
        _timerSd.SetValue(_timerSd.Value() - _sliderResetTime * dt);
    }
}

void BlitzSystem::AnimateEffects() {
    _fxClock += gt::Frame::DeltaTime();
    // Swings between 0.5 and 1, so the back panels scale between 0.975 and 1 and the ground glow's
    // alpha runs from 0.7 to 0.9.
    const float pulse = 0.75f + 0.25f * std::sin(_fxClock * 6.0f);
    for (int i = 0; i < 3; ++i) {
        if (_backPanelFxs[i]->ActiveSelf()) hud::SetUniformScale(_backPanelFxs[i], 0.95f + 0.05f * pulse);
        for (gt::Node* row : {_topBannerFxs[i], _botBannerFxs[i]}) {
            if (!row->ActiveSelf()) continue;
            int k = 0;
            for (const auto& spark : row->Children()) {
                // The offset of 1.7 per spark puts neighbours out of step, so the row twinkles
                // instead of blinking as one. Alpha runs from 0.35 to 1 and scale from 0.7 to 1.2.
                const float twinkle = 0.5f + 0.5f * std::sin(_fxClock * 7.0f + static_cast<float>(k) * 1.7f);
                hud::SetAlpha(spark.get(), 0.35f + 0.65f * twinkle);
                hud::SetUniformScale(spark.get(), 0.7f + 0.5f * twinkle);
                ++k;
            }
        }
    }
    // 120 degrees per second, one full turn every 3 s, wrapped to stay below 360.
    if (_timerRightFx->ActiveSelf()) _timerRightFx->localRotation = std::fmod(_fxClock * 120.0f, 360.0f);
    if (_timerGroundFx->ActiveSelf()) hud::SetAlpha(_timerGroundFx, 0.5f + 0.4f * pulse);
}
