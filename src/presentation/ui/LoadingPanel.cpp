// The busy indicator's turn, kept within one full turn so the angle never grows.
#include "presentation/ui/LoadingPanel.hpp"

#include "platform/Frame.hpp"
#include "platform/ui/Widget.hpp"

#include <cmath>

LoadingPanel::LoadingPanel(gt::ui::Widget& loadingImg, float rotSpeed)
    : gt::Behaviour(gt::TimeDomain::Interface), _loadingImg(loadingImg), _rotSpeed(rotSpeed) {}

void LoadingPanel::Update() {
    if (!_loadingImg.ActiveInHierarchy()) return;
    _angle = std::fmod(_angle - _rotSpeed * gt::Frame::DeltaTime(), 360.0f);
    _loadingImg.SetRotation(_angle);
}
