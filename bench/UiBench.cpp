// The interface's per-frame cost: the gallery's popup over a game HUD (a dim,
// a popup frame, a scrolling list, toggles and buttons), still, with and
// without drawing into the off-screen surface.
#include "app/UiGallery.hpp"
#include "platform/headless/HeadlessBackend.hpp"

#include <benchmark/benchmark.h>

namespace {

void PopupFrame(benchmark::State& state, gt::HeadlessBackend::Draw draw) {
    gt::HeadlessBackend backend;
    gt::Node canvas("Canvas");
    canvas.space = gt::Space::Canvas;
    {
        UiGallery gallery(&canvas, UiGallery::Page::Popup);
        backend.SetScene(nullptr, &canvas);
        for (int i = 0; i < 30; ++i)
            backend.Step();
        for (auto _ : state)
            backend.Step({}, draw);
    }
}
void BM_UiPopupFrame_UpdateOnly(benchmark::State& state) {
    PopupFrame(state, gt::HeadlessBackend::Draw::No);
}
void BM_UiPopupFrame_Drawn(benchmark::State& state) {
    PopupFrame(state, gt::HeadlessBackend::Draw::Yes);
}
BENCHMARK(BM_UiPopupFrame_UpdateOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UiPopupFrame_Drawn)->Unit(benchmark::kMicrosecond);

} // namespace
