// Looking at the interface from a test or a headless run: find a widget by its
// path, read its text, check that a player could see it, and click it with a
// real press and release at its centre, through the same routing as a finger.
#pragma once
#include "platform/Math.hpp"

#include <functional>
#include <string_view>

namespace gt {
class HeadlessBackend;
}

namespace gt::ui {

class Root;
class Widget;

namespace inspect {

enum class ClickResult {
    Clicked,     // the press and release reached the widget
    Missing,     // no widget at that path
    Hidden,      // inactive, faded out, off screen or clipped away
    Covered,     // a press at its centre goes to another widget (or a modal layer)
    NotClickable // it is not interactable, or takes no presses
};
std::string_view Describe(ClickResult r);

// The centre of the widget's rectangle in window pixels (y down).
Vector2 ScreenCenter(const Widget& w);
// The text of a Text at `path`, or the label of a Button there; empty otherwise.
std::string_view TextAt(Root& root, std::string_view path);
bool VisibleAt(Root& root, std::string_view path);

// Whether a press at the widget's centre would reach it, and if not, why.
ClickResult CanClick(const Root& root, const Widget& w);
// Presses at the centre of the widget at `path` in the next frame and releases in
// the one after, stepping the backend twice (calling `beforeStep` in each frame
// after the press or release went in). Nothing is stepped when it cannot be clicked.
ClickResult Click(HeadlessBackend& backend, Root& root, std::string_view path,
                  const std::function<void()>& beforeStep = {});
// A press at `from` in the next frame, moved in a straight line to `to` over
// `frames` frames and released there (window pixels).
void Drag(HeadlessBackend& backend, Vector2 from, Vector2 to, int frames,
          const std::function<void()>& beforeStep = {});

} // namespace inspect
} // namespace gt::ui
