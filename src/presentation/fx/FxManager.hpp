// The pools of board effects: one pool of idle instances per effect id, ten made
// up front, more made when all are playing (the pool grows, never shrinks).
// Callers only start effects; each instance goes back to its pool by itself
// once its lifetime is over.
//
// Lifetime: the first FxManager of a world becomes Inst until it is destroyed; a
// later one builds nothing. Its scene objects live under the node it is given,
// which must outlive it (without one it keeps a root of its own). It owns every
// instance.
// Inst contract: per world, optional (effects switched off, tests): every caller
// checks it, and without it no effect is shown. Effects draw from the
// presentation stream only, so they never change a game.
#pragma once
#include "board/BoardTypes.hpp"
#include "platform/Math.hpp"
#include "platform/Scene.hpp"
#include "platform/World.hpp"
#include "presentation/fx/FxBase.hpp"
#include "presentation/fx/FxTemplates.hpp"
#include "presentation/fx/ObjectPoolQueue.hpp"
#include "presentation/fx/eFxID.hpp"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class FxManager {
public:
    // Where templates come from; the built-in ones by default. Tests hand in a
    // narrower source to see what a missing template does.
    using TemplateSource = std::function<const FxTemplate*(std::string_view path)>;

    static constexpr int PrefillCount = 10;

    explicit FxManager(gt::Node* parent = nullptr, TemplateSource source = {});
    ~FxManager();
    FxManager(const FxManager&) = delete;
    FxManager& operator=(const FxManager&) = delete;

    static inline gt::WorldSlot<FxManager> Inst;

    // Roots, templates and the first ten instances of every id with a template
    // (the constructor's; calling it again changes nothing).
    void Init();
    FxBase* CreateFx(eFxID _id, eColor _color);

    // A coloured effect at a point (a splash).
    void EnterFx(eFxID _id, eColor _color, gt::Vector3 _targetPos, float _lifeTime);
    // An effect at a point, turned by `_rotation` degrees (stripes, the swap, explosions).
    void EnterFx(eFxID _id, gt::Vector3 _targetPos, float _rotation, float _lifeTime);
    // An effect from one point to another (the lightning).
    void EnterFx(eFxID _id, gt::Vector3 _startPos, gt::Vector3 _endPos, float _lifeTime);
    // Takes an instance back into its pool.
    void ExitFx(eFxID _id, FxBase* _fx, bool _changeParent);
    // Destroys every instance and forgets all pools and templates.
    void Release();

    // ---- inspection ----
    bool HasPool(eFxID id) const { return _fxPool[Slot(id)].has_value(); }
    int PoolCount(eFxID id) const { return HasPool(id) ? _fxPool[Slot(id)]->Count() : 0; }
    gt::Node* PoolRoot(eFxID id) const { return _fxRoot[Slot(id)]; }
    // Every instance ever made for `id` (playing or idle).
    int InstanceCount(eFxID id) const;
    gt::Node* Node() const { return _node; }
    // Counts the splashes this manager's pools have played (each turns its sparks a little further).
    int NextBurst() { return _burstCount++; }

private:
    static std::size_t Slot(eFxID id) { return static_cast<std::size_t>(id); }
    bool Valid(eFxID id) const { return Index(id) >= 0 && Index(id) < kFxIdCount; }
    FxBase* Take(eFxID id, eColor colorForNew);
    void DestroyInstance(FxBase* fx);

    TemplateSource _source;
    std::unique_ptr<gt::Node> _ownRoot;
    gt::Node* _node = nullptr;
    bool _isInst = false;
    std::array<gt::Node*, kFxIdCount> _fxRoot{};
    std::array<std::optional<ObjectPoolQueue<FxBase>>, kFxIdCount> _fxPool;
    std::array<const FxTemplate*, kFxIdCount> _fxPrefabs{};
    std::vector<std::unique_ptr<FxBase>> _instances;
    int _burstCount = 0;
};
