// The busy indicator: while its picture shows, it turns by -_rotSpeed degrees a
// second (two clockwise turns a second), on interface time so it also spins
// over a paused game.
//
// Lifetime: `_loadingImg` belongs to the interface and must outlive this.
#pragma once
#include "platform/Behaviour.hpp"

namespace gt::ui {
class Widget;
}

class LoadingPanel : public gt::Behaviour {
public:
    explicit LoadingPanel(gt::ui::Widget& loadingImg, float rotSpeed = 720.0f);

    void Update() override;

    gt::ui::Widget& _loadingImg;
    float _rotSpeed;

private:
    float _angle = 0;
};
