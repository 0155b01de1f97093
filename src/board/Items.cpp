// One block leaving the board and a special item going off: the look of each
// item, a block's removal, an item's firing with its animation, and the firing
// of every item still on the board when a game ends.
#include "board/BlitzStack.hpp"
#include "board/BlockMotionController.hpp"
#include "board/GameManager.hpp"
#include "platform/Random.hpp"
#include "presentation/atlas/AtlasManager.hpp"
#include "presentation/fx/FxManager.hpp"
#include "presentation/sound/SoundBridge.hpp"
#include "services/HapticManager.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>

namespace {

constexpr float FlatStripe = 0.0f;    // runs left and right
constexpr float TurnedStripe = 90.0f; // runs up and down

void StartFx(eFxID id, gt::Vector3 at, float rotation) {
    if (FxManager::Inst) FxManager::Inst->EnterFx(id, at, rotation, 0.0f);
}

void Vibrate(long ms) {
    if (HapticManager::Inst) HapticManager::Inst->Enter(ms);
}

// The splash grows with the blitz stack: one stronger splash per three levels.
eFxID SplashFx(const GameManager* gm) {
    const int stack = (gm && gm->Blitz()) ? gm->Blitz()->GetStack() : 1;
    if (stack < 3) return eFxID::FireworkSplash;
    const int level = std::min(stack / 3, 3);
    return static_cast<eFxID>(static_cast<int>(eFxID::FireworkSplash) + level);
}

void Splash(const Block& block) {
    if (FxManager::Inst)
        FxManager::Inst->EnterFx(SplashFx(block._board), block._color, block.WorldPosition(), 0.0f);
}

// Empties the block's cell, but only while the cell still refers to it, so a
// block whose cell has been taken over by another is never pulled out under it.
void ClearCell(GameManager& gm, const Block* block) {
    const Position p = block->Pos;
    if (gm.InBoard(p.x, p.y) && gm.currMap(p.x, p.y) == block) gm.currMap(p.x, p.y) = nullptr;
}

} // namespace

void Block::ChangeItemSprite(eItem type, bool isInit) {
    state = eBlockState::Change;
    if (_packageImg) _packageImg->SetActive(false);
    if (!isInit) Splash(*this);

    // The sprite name is built in a stack buffer: a look changes many times a
    // turn, and the longer names would not fit a small string.
    char buffer[32];
    auto format = [&buffer](auto pattern, int colour) {
        const auto out = fmt::format_to_n(buffer, sizeof buffer, pattern, colour);
        return std::string_view(buffer, out.size);
    };
    std::string_view name;
    int sortingOrder = 1;
    switch (type) {
    case eItem::None:
        name = format(FMT_STRING("item_{:02}"), ToInt(_color));
        break;
    case eItem::Liner_Col:
        name = format(FMT_STRING("item_{:02}_Liner_Col"), ToInt(_color));
        sortingOrder = 2;
        break;
    case eItem::Liner_Row:
        name = format(FMT_STRING("item_{:02}_Liner_Row"), ToInt(_color));
        sortingOrder = 2;
        break;
    case eItem::Package:
        name = format(FMT_STRING("item_{:02}"), ToInt(_color));
        sortingOrder = 2;
        if (_packageImg) _packageImg->SetActive(true);
        break;
    case eItem::MultiColor:
        // A colour remover belongs to no colour: it lines up only with its kind.
        _color = eColor::None;
        name = "item_ColorRemover_Five";
        sortingOrder = 4;
        break;
    }

    if (!_sprRenderer) return;
    if (!_sprRenderer->sprite) _sprRenderer->sprite.emplace();
    _sprRenderer->sprite->sprite =
        AtlasManager::Inst ? AtlasManager::Inst->GetSprite(eAtlasType::Item, name) : nullptr;
    _sprRenderer->sprite->sortingOrder = sortingOrder;
}

gt::Seq Block::Remove(eColor color, Callback _event) {
    // A fresh item is protected until the board check ends; a block already on
    // its way out must not be taken twice.
    if (state == eBlockState::Change || state == eBlockState::WaitSpawn) {
        _event();
        co_return;
    }
    const bool composing = state == eBlockState::Compose;
    if (!composing) state = eBlockState::WaitSpawn;
    _sequences.StopAll(); // the hint pulse

    GameManager* gm = _board;
    if (!composing && _item != eItem::None) {
        ClearCell(*gm, this);
        co_await UseItem(color);
    } else {
        Splash(*this);
        ClearCell(*gm, this);
        bridge::PlayEffect(gt::Random::Presentation().Range(0, 2) == 0 ? eSoundName::Jelly_destroy_1
                                                                       : eSoundName::Jelly_destroy_2);
    }

    _event();
    if (Pos.x >= 0 && Pos.x < static_cast<int>(gm->spawnPos.size())) gm->spawnPos[Pos.x]->AddBlock(this);
    SetActive(false);
}

gt::Seq Block::UseItem(eColor targetColor) {
    GameManager* gm = _board;
    int waitCnt = 0;
    Match removeByItem;
    removeByItem.Init();
    removeByItem.MasterBlock = this;
    removeByItem.RemoveBlockLst.Add(this);

    const int x = Pos.x;
    const int y = Pos.y;
    if (gm && _item != eItem::None) ++gm->stats.fired[static_cast<std::size_t>(ToInt(_item))];
    auto take = [&](int cx, int cy) {
        if (!gm->InBoard(cx, cy)) return;
        Block* b = gm->currMap(cx, cy);
        if (!b || b == this) return;
        removeByItem.MatchBlockLst.Add(b);
        removeByItem.RemoveBlockLst.Add(b);
    };
    switch (_item) {
    case eItem::Liner_Col:
        for (int cy = 0; cy < gm->mapSizeY; ++cy)
            if (cy != y) take(x, cy);
        break;
    case eItem::Liner_Row:
        for (int cx = 0; cx < gm->mapSizeX; ++cx)
            if (cx != x) take(cx, y);
        break;
    case eItem::Package:
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx != 0 || dy != 0) take(x + dx, y + dy);
        break;
    case eItem::MultiColor:
        // The remover itself is never its own target, even when it still stands
        // in its cell and the colour asked for is its own (None).
        for (int cx = 0; cx < gm->mapSizeX; ++cx)
            for (int cy = 0; cy < gm->mapSizeY; ++cy) {
                Block* b = gm->currMap(cx, cy);
                if (b && b->_color == targetColor) take(cx, cy);
            }
        break;
    case eItem::None:
        break;
    }

    auto countDown = [cnt = &waitCnt] { --*cnt; };
    const gt::Vector3 p = WorldPosition();
    const eColor c = _color;
    const int n = removeByItem.MatchBlockLst.Count();

    if (_item != eItem::MultiColor) {
        gm->BlitzHapticEnter(10);
        co_await gm->UseItemWaitAnim(static_cast<eItemAnimType>(ToInt(_item)), p, gt::Vector3{});
        for (int i = 0; i < n; ++i) {
            ++waitCnt;
            gm->Run(removeByItem.MatchBlockLst[i]->Remove(c, countDown));
        }
    } else {
        Vibrate(static_cast<long>(n) * 50 + 1000);
        // One lightning per target, drawn one after the other, then the bursts.
        for (int i = 0; i < n; ++i) {
            ++waitCnt;
            co_await gm->UseItemWaitAnim(eItemAnimType::MultiColor, p,
                                         removeByItem.MatchBlockLst[i]->WorldPosition());
        }
        for (int i = 0; i < n; ++i) {
            co_await gt::Seconds(BlockMotionController::Inst->MultiColorItemRemoveWaitTime);
            gm->Run(removeByItem.MatchBlockLst[i]->Remove(c, countDown));
        }
    }

    co_await gt::Until([&waitCnt] { return waitCnt == 0; });
    gm->AddPointSystem(&removeByItem);
    co_await gt::NextFrame();
}

gt::SeqHandle GameManager::UseItemWaitAnim(eItemAnimType itemType, gt::Vector3 masterPos,
                                           gt::Vector3 targetPos) {
    return Run(UseItemWaitAnimCo(itemType, masterPos, targetPos));
}

gt::Seq GameManager::UseItemWaitAnimCo(eItemAnimType itemType, gt::Vector3 masterPos, gt::Vector3 targetPos) {
    const BlockMotionController& tuning = *BlockMotionController::Inst;
    const float x = masterPos.x;
    const float y = masterPos.y;
    bool waits = true;
    float wait = 0.0f;

    switch (itemType) {
    case eItemAnimType::Liner_Col:
        StartFx(eFxID::StripesEffect, masterPos, TurnedStripe);
        bridge::PlayEffect(eSoundName::Stripes_bonus);
        wait = tuning.LinerWaitTime;
        break;
    case eItemAnimType::Liner_Row:
        StartFx(eFxID::StripesEffect, masterPos, FlatStripe);
        bridge::PlayEffect(eSoundName::Stripes_bonus);
        wait = tuning.LinerWaitTime;
        break;
    case eItemAnimType::Package:
        StartFx(eFxID::PackageExplosion3x3, masterPos, 0.0f);
        bridge::PlayEffect(eSoundName::Explosion);
        wait = tuning.PackageWaitTime;
        break;
    case eItemAnimType::MultiColor:
        if (FxManager::Inst) FxManager::Inst->EnterFx(eFxID::Lightning, masterPos, targetPos, 0.0f);
        bridge::PlayEffect(eSoundName::Color_bomb);
        wait = tuning.MultiColorWaitTime;
        break;
    case eItemAnimType::OneCross:
        StartFx(eFxID::StripesEffect, masterPos, FlatStripe);
        StartFx(eFxID::StripesEffect, masterPos, TurnedStripe);
        bridge::PlayEffect(eSoundName::Stripes_bonus);
        wait = tuning.LinerWaitTime;
        break;
    case eItemAnimType::ThreeCross:
        for (int d = -1; d <= 1; ++d)
            StartFx(eFxID::StripesEffect, {x, y + static_cast<float>(d), 0}, FlatStripe);
        for (int d = -1; d <= 1; ++d)
            StartFx(eFxID::StripesEffect, {x + static_cast<float>(d), y, 0}, TurnedStripe);
        bridge::PlayEffect(eSoundName::Stripes_bonus);
        wait = tuning.LinerWaitTime;
        break;
    case eItemAnimType::BigPackage:
        StartFx(eFxID::PackageExplosion5x5, masterPos, 0.0f);
        bridge::PlayEffect(eSoundName::Explosion);
        wait = tuning.PackageWaitTime;
        break;
    case eItemAnimType::AllRemove:
        StartFx(eFxID::MultiColorAllRemove, masterPos, 0.0f);
        waits = false;
        break;
    case eItemAnimType::BoosterBomb:
        StartFx(eFxID::PackageExplosionBoom, masterPos, 0.0f);
        bridge::PlayEffect(eSoundName::Explosion);
        wait = 0.2f;
        break;
    case eItemAnimType::None:
    case eItemAnimType::ChangePackage:
    case eItemAnimType::ChangeLiner:
        waits = false;
        break;
    }

    // The blocks an item clears burst only once its effect has played this long.
    if (waits) co_await gt::Seconds(wait);
}

gt::Seq GameManager::EndingUseItem() {
    bool hasItem = false;
    if (currMap.Empty()) co_return;
    for (int x = 0; x < mapSizeX; ++x) {
        for (int y = 0; y < mapSizeY; ++y) {
            Block* b = currMap(x, y);
            if (!b || b->_item == eItem::None) continue;
            // A colour remover needs a colour to clear; any dealt colour will do.
            const eColor c = b->_item == eItem::MultiColor ? static_cast<eColor>(gt::Random::Rules().Range(
                                                                 0, BlockMotionController::Inst->ColorKind))
                                                           : b->_color;
            co_await b->Remove(c, [flag = &hasItem] { *flag = true; });
        }
    }
    if (hasItem) co_await Falling();
}
