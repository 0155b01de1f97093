// Interface inspection and real clicks for tests and headless runs.
#include "platform/ui/Inspect.hpp"

#include "platform/Graphics.hpp"
#include "platform/Input.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Text.hpp"

#include <algorithm>

namespace gt::ui::inspect {

// Finds widgets by path and drives them with synthetic pointer input. Click looks the widget up,
// asks CanClick whether a press at its centre would land on it, and only then feeds Input a press
// and a release, one backend step each. Drag works between two free points and checks no widget.
std::string_view Describe(ClickResult r) {
    switch (r) {
    case ClickResult::Clicked:
        return "clicked";
    case ClickResult::Missing:
        return "no such widget";
    case ClickResult::Hidden:
        return "not visible";
    case ClickResult::Covered:
        return "covered by another widget";
    case ClickResult::NotClickable:
        return "not clickable";
    }
    return "?";
}

Vector2 ScreenCenter(const Widget& w) {
    return Canvas::ToScreen(w.CanvasRect().Center());
}

std::string_view TextAt(Root& root, std::string_view path) {
    Widget* w = root.Find(path);
    if (!w) return {};
    if (auto* t = dynamic_cast<Text*>(w)) return t->Value();
    if (auto* b = dynamic_cast<Button*>(w)) return b->Label().Value();
    return {};
}

bool VisibleAt(Root& root, std::string_view path) {
    const Widget* w = root.Find(path);
    return w && w->IsVisible();
}

ClickResult CanClick(const Root& root, const Widget& w) {
    if (!w.IsVisible()) return ClickResult::Hidden;
    if (!w.raycastTarget || !w.IsInteractable()) return ClickResult::NotClickable;
    // Clicked here means a press would arrive; nothing is sent. WidgetAt must return this very
    // widget, so a press-taking child at the centre, a modal blocker or no hit at all gives
    // Covered.
    return root.WidgetAt(ScreenCenter(w)) == &w ? ClickResult::Clicked : ClickResult::Covered;
}

ClickResult Click(HeadlessBackend& backend, Root& root, std::string_view path,
                  const std::function<void()>& beforeStep) {
    Widget* w = root.Find(path);
    if (!w) return ClickResult::Missing;
    const ClickResult can = CanClick(root, *w);
    if (can != ClickResult::Clicked) return can;
    // Fixed before the first step, so the release lands where the press did even if the widget
    // moves in between.
    const Vector2 at = ScreenCenter(*w);
    backend.Step([&] {
        Input::PointerPressed(at);
        if (beforeStep) beforeStep();
    });
    backend.Step([&] {
        Input::PointerReleased(at);
        if (beforeStep) beforeStep();
    });
    return ClickResult::Clicked;
}

void Drag(HeadlessBackend& backend, Vector2 from, Vector2 to, int frames,
          const std::function<void()>& beforeStep) {
    // Zero or negative counts become 1, which also keeps the division below away from zero.
    frames = std::max(frames, 1);
    backend.Step([&] {
        Input::PointerPressed(from);
        if (beforeStep) beforeStep();
    });
    for (int i = 1; i <= frames; ++i) {
        // The press already used `from`, so i starts at 1: with frames = 4, t is 0.25, 0.5, 0.75
        // and 1, giving three moves and then the release at `to`.
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        const Vector2 p{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t};
        backend.Step([&] {
            if (i == frames)
                Input::PointerReleased(p);
            else
                Input::PointerMoved(p);
            if (beforeStep) beforeStep();
        });
    }
}

} // namespace gt::ui::inspect
