// Counting the ad down and giving it the presses made while it is up.
#include "popups/AdLayer.hpp"

#include "platform/Frame.hpp"
#include "platform/Graphics.hpp"
#include "platform/Input.hpp"

AdLayer::AdLayer(gt::Node* canvas, AdPanel& panel) : _panel(panel), _view(canvas, panel) {}

void AdLayer::Update() {
    if (!_panel.IsOpen()) return;
    if (gt::Input::PointerDown()) _view.PressAt(gt::Canvas::FromScreen(gt::Input::PointerPosition()));
    _panel.Update(gt::Frame::DeltaTime());
}
