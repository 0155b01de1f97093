// The game background behind the board: one of the "background_0N" pictures,
// kept centred on the camera and scaled to cover whatever the camera sees, so a
// resized window or a board of another size never shows an edge.
#pragma once
#include "platform/Behaviour.hpp"
#include "platform/Scene.hpp"

class Background : public gt::Behaviour {
public:
    // Builds its sprite object under `worldRoot`, which owns it and must outlive this.
    explicit Background(gt::Node* worldRoot);

    // Shows picture `n` (1 to 5) from the UI atlas; a missing one draws nothing.
    void Show(int n);
    void Update() override;

    gt::Node* Node() const { return _node; }
    static constexpr int SortingOrder = -1000;

private:
    gt::Node* _node = nullptr;
};
