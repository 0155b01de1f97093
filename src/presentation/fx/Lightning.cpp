// The flickering bolt.
#include "presentation/fx/Lightning.hpp"

#include "platform/Frame.hpp"
#include "platform/Random.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

Lightning::Lightning(gt::Node* n) : FxBase(n) {}

void Lightning::OnEnter(gt::Vector3 s, gt::Vector3 e) {
    startPos = {s.x, s.y};
    endPos = {e.x, e.y};
    StartLight();
}

void Lightning::StartLight() {
    _seq.StopAll();
    _seq.Start(StartLightning());
}

gt::Seq Lightning::StartLightning() {
    for (;;) {
        posList = {};
        line.positionCount = PointCount;
        for (int i = 0; i < PointCount; ++i) {
            const float t = std::min(static_cast<float>(i) / 10.0f, 1.0f);
            const gt::Vector2 p = startPos + (endPos - startPos) * t;
            posList[static_cast<std::size_t>(i)] = p;
            line.SetPosition(i, {p.x, p.y, 0});
        }
        if (perlin) {
            for (int i = 0; i < PointCount; ++i) {
                // From the presentation stream, so a bolt never shifts the board's
                // numbers; a fixed order of draws replays the same bolt for a seed.
                gt::RandomStream& random = gt::Random::Presentation();
                const float nx = random.Range(0.0f, 1.0f);
                const float ny = random.Range(0.0f, 1.0f);
                const float noise = gt::Random::PerlinNoise(nx, ny);
                const float s = random.Range(-1.0f, 1.0f);
                gt::Vector2& p = posList[static_cast<std::size_t>(i)];
                p.y += noise * s;
                line.SetPosition(i, {p.x, p.y, 0});
            }
        }
        posList[0] = startPos;
        posList[PointCount - 1] = endPos;
        line.SetPosition(0, {startPos.x, startPos.y, 0});
        line.SetPosition(PointCount - 1, {endPos.x, endPos.y, 0});
        DrawLine();
        co_await gt::EndOfFrame();
    }
}

void Lightning::DrawLine() {
    // Segments live in the bolt's own space; the bolt object sits at the origin
    // of its pool root, so subtract wherever it really is.
    const gt::Vector3 o = node->Position();
    for (int i = 0; i + 1 < PointCount; ++i) {
        gt::Node* seg = segments[static_cast<std::size_t>(i)];
        if (!seg) continue;
        const bool shown = i + 1 < line.positionCount;
        seg->SetActive(shown);
        if (!shown) continue;
        const gt::Vector3 a = line.points[static_cast<std::size_t>(i)];
        const gt::Vector3 b = line.points[static_cast<std::size_t>(i + 1)];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        seg->localPosition = {(a.x + b.x) * 0.5f - o.x, (a.y + b.y) * 0.5f - o.y, 0};
        seg->localRotation = std::atan2(dy, dx) * 180.0f / std::numbers::pi_v<float>;
        // A little overlap hides the joints between segments.
        seg->sprite->size = {len + thickness * 0.35f, thickness};
    }
    if (startGlow) startGlow->localPosition = {startPos.x - o.x, startPos.y - o.y, 0};
    if (endGlow) endGlow->localPosition = {endPos.x - o.x, endPos.y - o.y, 0};
}

void Lightning::OnUpdate(float elapsed) {
    // Flicker, then fade over the last fifth of the bolt's life.
    const float life = PlayLength();
    const float fadeFrom = life * 0.8f;
    float a = 0.8f + 0.2f * std::sin(elapsed * 70.0f);
    if (elapsed > fadeFrom && life > fadeFrom)
        a *= std::max(0.0f, 1.0f - (elapsed - fadeFrom) / (life - fadeFrom));
    for (gt::Node* seg : segments)
        if (seg) seg->sprite->color.a = a;
    if (startGlow) startGlow->sprite->color.a = a;
    if (endGlow) endGlow->sprite->color.a = a;
}

void Lightning::OnExit() {
    _seq.StopAll();
}
