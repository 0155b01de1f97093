// A block's own operations: becoming a fresh block, showing and hiding, a new
// colour that avoids a list, the swap slide, the fall and the hint pulse.
#include "board/Block.hpp"

#include "board/BlockMotionController.hpp"
#include "platform/Frame.hpp"
#include "platform/Random.hpp"

#include <algorithm>
#include <array>
#include <cmath>

// Ties a block to its scene node and animates that node one frame at a time. Move and Fall keep
// the arrival callback in the block, slide the node by frame time, report the target cell once,
// then play the bounce curve held by BlockMotionController, which must exist before any of this
// runs. Init and ChangeExceptColor draw from the rules' random stream, so adding or reordering a
// draw changes every later deal.
Block::Block(gt::Node* node_, gt::Node* sprRenderer, gt::Node* packageImg, GameManager* board)
    : _packageImg(packageImg), _sprRenderer(sprRenderer), node(node_), _board(board) {
    if (node) node->component = this;
}

Block::~Block() {
    _sequences.StopAll();
    // The node's component may have been replaced or cleared by now, so it is reset only while it
    // still points here.
    if (node && node->component == this) node->component = nullptr;
}

void Block::Init(int x, int y) {
    _item = eItem::None;
    const int kinds = BlockMotionController::Inst->ColorKind;
    // The upper bound is exclusive: with ColorKind 6 the draw is 0 to 5, Red to Orange, and Black
    // never appears.
    const int drawn = gt::Random::Rules().Range(0, kinds);
    Pos = Position(x, y);
    _color = static_cast<eColor>(drawn);
    _isSelect = false;
    matchFound_Row = 0;
    matchFound_Col = 0;
    ChangeItemSprite(eItem::None, true);
    if (_packageImg) _packageImg->SetActive(false);
    SetActive(true);
    _checkRemove = false;
    state = eBlockState::Idle;
}

// Only the sprite child is switched, so the block's own node keeps its place; a hidden block also
// reads as removed through CheckRemove.
void Block::SetActive(bool isActive) {
    if (_sprRenderer) _sprRenderer->SetActive(isActive);
    _checkRemove = !isActive;
}

// Adds to the caller's list, so a caller that reuses the list must clear it. An empty list keeps
// the colour and uses no random draw. With six kinds and Red and Blue excluded, the candidates are
// Yellow, Green, Purple and Orange, and the draw is 0 to 3.
void Block::ChangeExceptColor(ColorList& _exceptColors) {
    if (_exceptColors.Empty()) return;
    const int kinds = BlockMotionController::Inst->ColorKind;
    if (kinds < 7) _exceptColors.Add(eColor::Black);
    _exceptColors.Add(eColor::None);

    std::array<eColor, 7> candidates{};
    int count = 0;
    for (int c = ToInt(eColor::Red); c <= ToInt(eColor::Black); ++c)
        if (!_exceptColors.Contains(static_cast<eColor>(c)))
            candidates[static_cast<std::size_t>(count++)] = static_cast<eColor>(c);
    if (count == 0) return; // cannot happen: at most five colours are ever excluded
    _color = candidates[static_cast<std::size_t>(gt::Random::Rules().Range(0, count))];
    ChangeItemSprite(_item, true);
    state = eBlockState::Idle;
}

gt::Seq Block::Move(gt::Vector3 pos, int moveIdxX, int moveIdxY, MoveSuccess success, Callback moveAnimEnd) {
    const BlockMotionController& tuning = *BlockMotionController::Inst;
    state = eBlockState::Move;
    moveSuccess = std::move(success);
    const gt::Vector3 start = WorldPosition();
    float progress = 0;
    // The first step happens before any wait. At dragSpeed 6 a 0.05 s frame adds 0.3, so progress
    // runs 0.3, 0.6, 0.9, 1.2, and the clamp keeps the last step from passing the target.
    do {
        progress += gt::Frame::DeltaTime() * tuning.dragSpeed;
        SetWorldPosition(start + (pos - start) * std::min(progress, 1.0f));
        co_await gt::NextFrame();
    } while (progress < 1);

    // Taken out before the call: the callback may start another motion of this
    // block, which stores its own callback in the same place.
    if (MoveSuccess arrived = std::move(moveSuccess)) arrived(moveIdxX, moveIdxY);
    SetWorldPosition(pos);

    float t = 0;
    const gt::Vector3 d = (pos - start) * 0.1f;
    while (t < tuning.boundAnim.LastKeyTime()) {
        co_await gt::NextFrame();
        // Time runs doubled here, so the 0.3 s curve plays in 0.15 s.
        t += gt::Frame::DeltaTime() * 2.0f;
        // Each offset is added to the current position, so the offsets pile up and need not cancel
        // out; the snap after the loop puts the block back on its cell.
        SetWorldPosition(WorldPosition() + d * (tuning.boundAnim.Evaluate(t) * tuning.BoundValue));
    }
    SetWorldPosition(pos);
    if (moveAnimEnd) moveAnimEnd();
}

gt::Seq Block::Fall(gt::Vector3 pos, int moveIdxX, int moveIdxY, MoveSuccess success) {
    const BlockMotionController& tuning = *BlockMotionController::Inst;
    state = eBlockState::Move;
    moveSuccess = std::move(success);
    float timer = 0;
    const gt::Vector3 startPos = WorldPosition();
    node->localScale.y = 1.2f; // stretched tall while it falls

    const float distance = (pos - startPos).Length();
    // timerMin is both the seconds per unit of distance and the shortest fall: with the defaults,
    // 1 unit takes 0.06 s, 3 units 0.18 s, and 6 units or more are held at 0.35 s.
    const float maxTimer = std::clamp(distance * tuning.timerMin, tuning.timerMin, tuning.timerMax);
    while (timer < maxTimer) {
        timer += gt::Frame::DeltaTime();
        SetWorldPosition(startPos + (pos - startPos) * std::min(timer / maxTimer, 1.0f));
        co_await gt::NextFrame();
    }

    SetWorldPosition(pos);
    node->localScale = gt::Vector3::One();
    // Arrival is reported before the bounce, so whoever waits on it need not wait for the squash
    // to finish.
    if (MoveSuccess arrived = std::move(moveSuccess)) arrived(moveIdxX, moveIdxY);

    const gt::Curve& animCv = tuning.boundAnim;
    const float last = animCv.LastKeyTime();
    timer = 0;
    while (timer < last) {
        co_await gt::NextFrame();
        if (timer >= tuning.boundAnimSecondKeyTime && timer <= last) {
            node->localScale.x = 1.05f; // squashed as it lands
            node->localScale.y = 0.95f;
        }
        timer += gt::Frame::DeltaTime();
        gt::Vector3 p = WorldPosition();
        // Height is measured from the resting point, so nothing accumulates as it does in Move;
        // the curve's peak of 1.0 lifts the block by 0.1.
        p.y = pos.y + animCv.Evaluate(timer) * tuning.BoundValue;
        SetWorldPosition(p);
    }
    SetWorldPosition(pos);
    node->localScale = gt::Vector3::One();
}

// Repeated calls with the same value change nothing. The scale is reset only when a pulse was
// really running, so switching off an idle hint leaves the stretch of a fall alone.
void Block::Hint(bool _isActive) {
    if (_isActive) {
        if (_hintDirector.IsRunning()) return;
        _hintDirector = _sequences.Start(HintCo());
        return;
    }
    if (!_hintDirector.IsRunning()) return;
    _hintDirector.Stop();
    _hintDirector.Reset();
    node->localScale = gt::Vector3::One();
}

gt::Seq Block::HintCo() {
    float phase = 0;
    const float weight = 0.2f;
    const float speed = 5.0f;
    for (;;) {
        phase += gt::Frame::DeltaTime() * speed;
        const float s = 1.0f + weight * std::sin(phase);
        node->localScale = {s, s, 1};
        co_await gt::NextFrame();
    }
}
