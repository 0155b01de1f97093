// Effect pools: building, handing out, taking back.
#include "presentation/fx/FxManager.hpp"

#include "platform/Log.hpp"

#include <algorithm>
#include <fmt/format.h>

// Keeps a root node, a template and a queue of idle instances for each effect id, all indexed by
// the id's number. EnterFx takes an idle instance or builds one, places it, shows it and starts
// it; ExitFx resets it, hides it and queues it again. _instances owns the components while the
// queues hold bare pointers into it, so an instance must leave its queue before it is destroyed. A
// manager that finds Inst taken gets no pools, and HasPool then turns its EnterFx calls away.
FxManager::FxManager(gt::Node* parent, TemplateSource source) : _source(std::move(source)) {
    if (Inst) {
        gt::Log("FxManager: one is already running; this one stays empty");
        return;
    }
    Inst = this;
    _isInst = true;
    if (!_source) _source = FindFxTemplate;
    if (parent) {
        _node = parent->CreateChild("FxManager");
    } else {
        _ownRoot = std::make_unique<gt::Node>("FxManager");
        _node = _ownRoot.get();
    }
    Init();
}

FxManager::~FxManager() {
    if (!_isInst) return;
    _instances.clear(); // components first: they stop their sequences
    // Detach returns ownership of the node; dropping the result frees it together with the pool
    // roots below. A root of our own is left to _ownRoot.
    if (!_ownRoot && _node && _node->Parent()) _node->Parent()->Detach(_node);
    if (Inst == this) Inst = nullptr;
}

void FxManager::Init() {
    // Once per manager: a second call would make a second set of pool roots and
    // leave the first set's instances where no pool reaches them.
    if (!_isInst || _fxRoot[0]) return;
    for (int i = 0; i < kFxIdCount; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        _fxRoot[s] = _node->CreateChild(fmt::format("Fx_{} Pool", kFxIdNames[s]));
    }
    for (int i = 0; i < kFxIdCount; ++i) {
        const std::size_t s = static_cast<std::size_t>(i);
        const FxTemplate* t = _source(fmt::format("Fx/{}", kFxIdNames[s]));
        if (!t) {
            gt::Log("FxManager: no effect template Fx/{}; that effect shows nothing", kFxIdNames[s]);
            continue;
        }
        // Pool and template are set as a pair, so wherever HasPool is true CreateFx finds a
        // template.
        _fxPool[s].emplace(32);
        _fxPrefabs[s] = t;
    }
    // 11 ids times 10 times 2 gives room for 220, twice the prefill. Growth beyond that moves the
    // owning pointers only, so the addresses held in the queues stay good.
    _instances.reserve(static_cast<std::size_t>(kFxIdCount * PrefillCount * 2));
    for (int i = 0; i < kFxIdCount; ++i) {
        const auto id = static_cast<eFxID>(i);
        if (!HasPool(id)) continue;
        for (int k = 0; k < PrefillCount; ++k)
            _fxPool[Slot(id)]->Enqueue(CreateFx(id, eColor::None));
    }
}

FxBase* FxManager::CreateFx(eFxID _id, eColor _color) {
    if (!Valid(_id) || !_fxPrefabs[Slot(_id)]) return nullptr;
    const FxTemplate& t = *_fxPrefabs[Slot(_id)];
    gt::Node* n = _fxRoot[Slot(_id)]->CreateChild(std::string(Name(_id)));
    std::unique_ptr<FxBase> fx = t.build(n);
    fx->_lifeTime = t.lifeTime;
    fx->owner = this;
    fx->Init(_id, _color);
    _instances.push_back(std::move(fx));
    return _instances.back().get();
}

// Needs an id that has a pool: reading an empty optional here is undefined, so callers test
// HasPool first.
FxBase* FxManager::Take(eFxID id, eColor colorForNew) {
    FxBase* fx = _fxPool[Slot(id)]->GetObject();
    // An instance made because every one is playing joins the pool when it exits.
    return fx ? fx : CreateFx(id, colorForNew);
}

void FxManager::EnterFx(eFxID _id, eColor _color, gt::Vector3 _targetPos, float _lifeTime) {
    if (!Valid(_id) || !HasPool(_id)) return;
    FxBase* fx = Take(_id, _color);
    // A reused instance still carries its previous colour, and a prefilled one was made with None.
    fx->Init(_id, _color);
    // One unit towards the viewer, over the blocks.
    fx->node->SetPosition(_targetPos + gt::Vector3{0, 0, -1});
    fx->node->localRotation = 0;
    fx->node->SetActive(true);
    fx->Enter(_lifeTime, true);
}

void FxManager::EnterFx(eFxID _id, gt::Vector3 _targetPos, float _rotation, float _lifeTime) {
    if (!Valid(_id) || !HasPool(_id)) return;
    FxBase* fx = Take(_id, eColor::None);
    fx->node->SetPosition(_targetPos + gt::Vector3{0, 0, -1});
    fx->node->localRotation = _rotation;
    fx->node->SetActive(true);
    fx->Enter(_lifeTime, true);
}

void FxManager::EnterFx(eFxID _id, gt::Vector3 _startPos, gt::Vector3 _endPos, float _lifeTime) {
    if (!Valid(_id) || !HasPool(_id)) return;
    FxBase* fx = Take(_id, eColor::None);
    // Both ends go to Enter as positions, so the object itself stays at the origin.
    fx->node->SetPosition({0, 0, -1});
    fx->node->localRotation = 0;
    fx->node->SetActive(true);
    fx->Enter(_startPos, _endPos, _lifeTime, true);
}

// Call once per play: a second call would queue the same pointer twice and hand one instance to
// two plays.
void FxManager::ExitFx(eFxID _id, FxBase* _fx, bool _changeParent) {
    if (!_fx || !Valid(_id) || !HasPool(_id)) return;
    gt::Node* root = _fxRoot[Slot(_id)];
    if (_changeParent && _fx->node->Parent() != root) {
        std::unique_ptr<gt::Node> n =
            _fx->node->Parent() ? _fx->node->Parent()->Detach(_fx->node) : std::unique_ptr<gt::Node>();
        if (n) root->AddChild(std::move(n));
    }
    _fx->node->localPosition = {0, 0, 0};
    _fx->node->localRotation = 0;
    _fx->node->SetActive(false);
    _fxPool[Slot(_id)]->Enqueue(_fx);
}

void FxManager::DestroyInstance(FxBase* fx) {
    auto it =
        std::find_if(_instances.begin(), _instances.end(), [fx](const auto& p) { return p.get() == fx; });
    if (it == _instances.end()) return;
    // Read before the erase, which frees fx.
    gt::Node* n = fx->node;
    _instances.erase(it); // the component first, then its object
    if (n->Parent()) n->Parent()->Detach(n);
}

// Afterwards HasPool is false for every id, so EnterFx does nothing. The cleared _fxRoot[0] also
// lets Init build everything again.
void FxManager::Release() {
    if (!_isInst) return;
    for (auto& pool : _fxPool)
        if (pool) pool->DestroyAll([this](FxBase* fx) { DestroyInstance(fx); });
    // Instances still playing could never go back to a pool again.
    while (!_instances.empty())
        DestroyInstance(_instances.back().get());
    for (gt::Node*& root : _fxRoot) {
        if (root) _node->Detach(root);
        root = nullptr;
    }
    for (auto& pool : _fxPool)
        pool.reset();
    _fxPrefabs.fill(nullptr);
}

int FxManager::InstanceCount(eFxID id) const {
    return static_cast<int>(
        std::count_if(_instances.begin(), _instances.end(), [id](const auto& p) { return p->_id == id; }));
}
