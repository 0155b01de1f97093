// Frame time smoothing and its overlay label.
#include "presentation/ui/FrameChecker.hpp"

#include "platform/Frame.hpp"
#include "platform/Input.hpp"

#include <fmt/format.h>

void FrameChecker::Update() {
    _deltaTime += (gt::Frame::DeltaTime() - _deltaTime) * 0.1f;
}

std::string_view FrameChecker::Text() {
    const float fps = _deltaTime > 0.0f ? 1.0f / _deltaTime : 0.0f;
    // Formatted into a fixed buffer: the overlay runs every frame and must not allocate.
    const auto r =
        fmt::format_to_n(_buffer, sizeof(_buffer) - 1, "{:.1f}ms ({:.0f}fps)", _deltaTime * 1000.0f, fps);
    return {_buffer, static_cast<std::size_t>(r.out - _buffer)};
}

void FrameChecker::OnGUI() {
    const int h = gt::Screen::Height();
    const int s = h * 2 / 100;
    if (s < 1) return;
    gt::Gui::Label({0, 0, static_cast<float>(gt::Screen::Width()), static_cast<float>(s)}, Text(), s,
                   gt::Color{0, 1, 1, 1});
}
