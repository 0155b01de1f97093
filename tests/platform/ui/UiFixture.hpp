// A headless window of a chosen size with an interface root on its canvas, and
// helpers to press, move, release and press keys in the next frame.
#pragma once
#include "platform/Frame.hpp"
#include "platform/Input.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/ui/Button.hpp"
#include "platform/ui/Inspect.hpp"
#include "platform/ui/Picture.hpp"
#include "platform/ui/Root.hpp"
#include "platform/ui/Text.hpp"

#include <gtest/gtest.h>

#include <memory>

// Rebuilds backend, canvas and root for each test and turns each input into one step of the
// backend, so a test reads as a list of frames. A click takes two of them: Press(At(w)), then
// Release(At(w)).
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override { Open(720, 1280); }
    void TearDown() override {
        root.reset();
        canvas.reset();
        backend.reset();
    }

    // Tests can call this again for another size. The old root goes before the canvas whose raw
    // pointer it was given. Then hud and popups are set to the new root's layers, so copies of
    // them taken earlier must not be used.
    void Open(int w, int h) {
        root.reset();
        canvas.reset();
        backend.reset();
        gt::HeadlessBackend::Options o;
        o.width = w;
        o.height = h;
        backend = std::make_unique<gt::HeadlessBackend>(o);
        canvas = std::make_unique<gt::Node>("Canvas");
        canvas->space = gt::Space::Canvas;
        backend->SetScene(nullptr, canvas.get());
        root = std::make_unique<gt::ui::Root>(canvas.get());
        hud = root->AddLayer("Hud", 0);
        popups = root->AddLayer("Popups", 100);
    }

    void Frame(gt::HeadlessBackend::Draw draw = gt::HeadlessBackend::Draw::Yes) { backend->Step({}, draw); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // One frame with a pointer event at window pixel `p`.
    void Press(gt::Vector2 p) {
        // The point is captured by value, so the event does not depend on how long the caller's
        // argument lives.
        backend->Step([p] { gt::Input::PointerPressed(p); });
    }
    void MoveTo(gt::Vector2 p) {
        backend->Step([p] { gt::Input::PointerMoved(p); });
    }
    void Release(gt::Vector2 p) {
        backend->Step([p] { gt::Input::PointerReleased(p); });
    }
    void Key(gt::Key k) {
        backend->Step([k] { gt::Input::KeyPressed(k); });
    }
    gt::Vector2 At(const gt::ui::Widget& w) const { return gt::ui::inspect::ScreenCenter(w); }

    // Declared in the order they are built, because members are destroyed in reverse: root, then
    // canvas, then backend, as in TearDown.
    std::unique_ptr<gt::HeadlessBackend> backend;
    std::unique_ptr<gt::Node> canvas;
    std::unique_ptr<gt::ui::Root> root;
    gt::ui::Widget* hud = nullptr;
    gt::ui::Widget* popups = nullptr;
};
