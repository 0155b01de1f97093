// The bolt of a multi-colour remover to one of its targets: a line of ten points
// from the item to the target, rebuilt every frame with fresh random offsets in
// y, its ends pinned, drawn as a chain of stretched bolt sprites with a glow at
// both ends.
#pragma once
#include "platform/Sequence.hpp"
#include "presentation/fx/FxBase.hpp"

#include <array>

// The points of the bolt as a line: the segments between consecutive points are drawn.
struct LineRenderer {
    static constexpr int MaxPoints = 10;
    int positionCount = 0;
    std::array<gt::Vector3, MaxPoints> points{};
    void SetPosition(int i, gt::Vector3 p) { points[static_cast<std::size_t>(i)] = p; }
};

class Lightning : public FxBase {
public:
    explicit Lightning(gt::Node* node);

    static constexpr int PointCount = 10;

    std::array<gt::Vector2, PointCount> posList{};
    LineRenderer line;
    gt::Vector2 startPos{}, endPos{};
    bool perlin = true;
    float thickness = 0.5f;

    std::array<gt::Node*, PointCount - 1> segments{};
    gt::Node* startGlow = nullptr;
    gt::Node* endGlow = nullptr;

protected:
    void OnEnter(gt::Vector3 startPos, gt::Vector3 endPos) override;
    void OnExit() override;
    void OnUpdate(float elapsed) override;

private:
    void StartLight();
    gt::Seq StartLightning();
    void DrawLine();

    gt::SeqOwner _seq;
};
