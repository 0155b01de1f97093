// What an offer rewards, the icon each reward shows, and how an offer answers.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

enum class eRewardType : std::int32_t { Life = 0, MultiColor = 1, AddTime = 2, BoosterBomb = 3 };

// The reward's icon in the item atlas.
constexpr std::string_view RewardIcon(eRewardType type) {
    switch (type) {
    case eRewardType::MultiColor:
        return "item_ColorRemover_Five";
    case eRewardType::AddTime:
        return "item_Time";
    case eRewardType::BoosterBomb:
        return "booster_bomb";
    case eRewardType::Life:
        break;
    }
    return "item_life";
}

// An offer's answer: declined (false, false), paid with coins (true, false), or
// an advertisement to watch (true, true).
using GetEvent = std::function<void(bool isSuccess, bool isShowAD)>;
