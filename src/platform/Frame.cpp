// Frame clock.
#include "platform/Frame.hpp"

#include <algorithm>

namespace gt {

void Frame::Begin(float dt) {
    _deltaTime = std::clamp(dt, 0.0f, MaxDeltaTime);
    _time += _deltaTime;
    ++_count;
}

void Frame::Reset() {
    _deltaTime = 0.0f;
    _time = 0.0;
    _count = 0;
}

} // namespace gt
