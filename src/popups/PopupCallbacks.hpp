// Running a popup's stored callback safely: the callback may close the popup,
// open it again with a new callback, or start a flow that does; none of that may
// destroy the callback while it runs.
#pragma once
#include <utility>

namespace popup {

// Runs the callback in `slot` once and empties the slot (a closing button's answer).
template <typename F, typename... Args> void InvokeOnce(F& slot, Args... args) {
    if (!slot) return;
    F running = std::move(slot);
    slot = nullptr;
    running(args...);
}

// Runs the callback in `slot` and keeps it for the next press, unless the press
// stored a new one meanwhile (a button that leaves its popup open).
template <typename F, typename... Args> void InvokeKept(F& slot, Args... args) {
    if (!slot) return;
    F running = std::move(slot);
    slot = nullptr;
    running(args...);
    if (!slot) slot = std::move(running);
}

} // namespace popup
