// Background picture and its cover fit.
#include "presentation/ui/Background.hpp"

#include "platform/Graphics.hpp"
#include "platform/Input.hpp"
#include "presentation/atlas/AtlasManager.hpp"

#include <algorithm>
#include <fmt/format.h>

Background::Background(gt::Node* worldRoot) {
    _node = worldRoot->CreateChild("Background");
    _node->sprite = gt::SpriteRenderer{};
    _node->sprite->sortingOrder = SortingOrder;
    Update();
}

void Background::Show(int n) {
    char name[32];
    const auto r = fmt::format_to_n(name, sizeof(name) - 1, "background_{:02}", n);
    _node->sprite->sprite =
        AtlasManager::Inst ? AtlasManager::Inst->GetSprite(eAtlasType::UI, {name, r.size}) : nullptr;
}

void Background::Update() {
    const gt::Camera& cam = gt::Camera::Main();
    const float ppu = cam.PixelsPerUnit();
    if (ppu <= 0) return;
    const float viewW = static_cast<float>(gt::Screen::Width()) / ppu;
    const float viewH = static_cast<float>(gt::Screen::Height()) / ppu;
    // Cover: the picture keeps its 720 x 1280 shape and overflows on the longer side.
    const float aspect = gt::Canvas::ReferenceWidth / gt::Canvas::ReferenceHeight;
    float w = viewW, h = viewW / aspect;
    if (h < viewH) {
        h = viewH;
        w = viewH * aspect;
    }
    _node->SetPosition({cam.position.x, cam.position.y, 0});
    _node->sprite->size = {w, h}; // at the window's own shape, exactly the window
}
