// The blinking of the two warnings.
#include "flow/Warnings.hpp"

#include "flow/HudWidgets.hpp"
#include "platform/Frame.hpp"
#include "presentation/atlas/Sprites.hpp"

namespace {

// Under the panel's texts (12 and up), over its frames.
constexpr int kSortingOrder = 9;

gt::Node* MakeWarning(gt::Node* parent, const char* name, gt::Vector2 pos, gt::Vector2 size, gt::Color color,
                      gt::Node*& image) {
    gt::Node* node = parent->CreateChild(name);
    node->localPosition = {pos.x, pos.y, 0};
    image =
        hud::MakeSprite(node, "MainImg", bridge::UiSprite("focus_ring"), {0, 0}, size, color, kSortingOrder);
    node->SetActive(false);
    return node;
}

} // namespace

// ---- the last five seconds ----

Warning5s::Warning5s(gt::Node* parent, gt::Vector2 pos, gt::Vector2 size) {
    node = MakeWarning(parent, "Warning5s", pos, size, _c, _mainImg);
}

void Warning5s::Enter() {
    if (_isEnter) return;
    _c = _mainImg->sprite->color;
    _c.a = 0;
    _mainImg->sprite->color = _c;
    _isEnter = true;
    _isDown = false;
    node->SetActive(true);
}

void Warning5s::Exit() {
    if (!_isEnter) return;
    _isEnter = false;
    node->SetActive(false);
}

void Warning5s::Update() {
    if (!_isEnter) return;
    const float step = 2.0f * gt::Frame::DeltaTime();
    if (!_isDown) {
        _c.a += step;
        if (_c.a > 1) {
            _c.a = 1;
            _isDown = true;
        }
    } else {
        _c.a -= step;
        if (_c.a < 0) {
            _c.a = 0;
            _isDown = false;
        }
    }
    _mainImg->sprite->color = _c;
}

// ---- few matches left ----

WarningMatchCount::WarningMatchCount(gt::Node* parent, gt::Vector2 pos, gt::Vector2 size) {
    node = MakeWarning(parent, "WarningMatchCount", pos, size, {_color.r, _color.g, _color.b, 0}, _mainImg);
}

int WarningMatchCount::GetIdx(int matchCnt) {
    return matchCnt < 2 ? 1 : 0;
}

void WarningMatchCount::Enter(int matchCnt) {
    const int idx = GetIdx(matchCnt);
    if (idx != _idx_org) {
        _idx_org = idx;
        _isShowImg = true;
    }
    // The image's object too: an Exit switched it off, and the warning shows
    // through it (the warning's own object alone would show nothing).
    node->SetActive(true);
    _mainImg->SetActive(true);
}

void WarningMatchCount::Exit() {
    _idx_org = -1;
    _timerSpd = 1;
    _alpha = 0.5f;
    _alphaNow = 0;
    _isDown = false;
    _mainImg->sprite->color = {_color.r, _color.g, _color.b, 0};
    _isShowImg = false;
    _mainImg->SetActive(false);
    node->SetActive(false);
}

void WarningMatchCount::Update() {
    if (!_isShowImg) return;
    const float step = gt::Frame::DeltaTime() * _timerSpd;
    if (!_isDown) {
        _alphaNow += step;
        if (_alphaNow > _alpha) {
            _alphaNow = _alpha;
            _isDown = true;
        }
    } else {
        _alphaNow -= step;
        if (_alphaNow < 0) {
            _alphaNow = 0;
            _isDown = false;
            // The next blink takes the level's look: fast and full, or slow and half.
            if (_idx_org == 1) {
                _timerSpd = 2;
                _alpha = 1.0f;
            } else {
                _timerSpd = 1;
                _alpha = 0.5f;
            }
        }
    }
    _mainImg->sprite->color = {_color.r, _color.g, _color.b, _alphaNow};
}
