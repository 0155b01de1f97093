// The two warnings that blink beside the mode panels, outside the announcement
// queue: the last five seconds of the Blitz countdown (about one blink a
// second), and few matches left in Endless (a slow half blink with two or three
// matches, a fast full one with one or none; a change of level waits until the
// current blink has faded out). Both blink on game time, so a pause holds them.
//
// Lifetime: each builds its objects under the HUD panel it is given, which owns
// them and must outlive the warning.
#pragma once
#include "platform/Behaviour.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"

class Warning5s : public gt::Behaviour {
public:
    // The blinking ring sits at `pos` in `parent`, `size` canvas units large.
    Warning5s(gt::Node* parent, gt::Vector2 pos, gt::Vector2 size);

    // Starts the blink; while it blinks, further calls change nothing.
    void Enter();
    void Exit();
    void Update() override;

    bool IsEnter() const { return _isEnter; }
    float Alpha() const { return _c.a; }

    gt::Node* node = nullptr;     // the warning's object
    gt::Node* _mainImg = nullptr; // the ring that blinks
    gt::Color _c{1, 0.25f, 0.2f, 0};
    bool _isEnter = false;
    bool _isDown = false;
};

class WarningMatchCount : public gt::Behaviour {
public:
    WarningMatchCount(gt::Node* parent, gt::Vector2 pos, gt::Vector2 size);

    // Level 1 (fast, full) with fewer than two matches, else level 0 (slow, half).
    static int GetIdx(int matchCnt);
    void Enter(int matchCnt);
    void Exit();
    void Update() override;

    bool IsShowing() const { return _isShowImg; }
    float Alpha() const { return _alphaNow; }
    int Level() const { return _idx_org; }

    gt::Node* node = nullptr;
    gt::Node* _mainImg = nullptr;
    gt::Color _color{1, 0, 0, 1};
    bool _isShowImg = false;
    bool _isDown = false;
    int _idx_org = -1;
    float _timerSpd = 1; // alpha change per second of this blink
    float _alpha = 0.5f; // the peak alpha of this blink

private:
    float _alphaNow = 0;
};
