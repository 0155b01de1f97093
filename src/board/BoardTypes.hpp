// The board's vocabulary: colours, items, block and board states, modes,
// boosters, item animations, cell positions and the callback types the board's
// sequences report through.
#pragma once
#include "platform/InplaceFunction.hpp"

#include <array>
#include <cstdint>

enum class eColor : std::int32_t {
    None = -1,
    Red = 0,
    Yellow = 1,
    Green = 2,
    Purple = 3,
    Blue = 4,
    Orange = 5,
    Black = 6
};
enum class eItem : std::int32_t { None = 0, Liner_Col = 1, Liner_Row = 2, Package = 3, MultiColor = 4 };
enum class eBlockState : std::int32_t { Idle = 0, Change = 1, Compose = 2, Move = 3, WaitSpawn = 4 };
enum class eState : std::int32_t { Idle = 0, Moving = 1, Inspect = 2, Falling = 3, NoMatch = 4, End = 5 };
enum class eGameMode : std::int32_t { None = 0, Blitz = 1, Endless = 2 };
enum class eBooster : std::int32_t { None = 0, Bomb = 1 };
enum class eItemAnimType : std::int32_t {
    None = 0,
    Liner_Col = 1,
    Liner_Row = 2,
    Package = 3,
    MultiColor = 4,
    OneCross = 5,
    ThreeCross = 6,
    BigPackage = 7,
    ChangePackage = 8,
    ChangeLiner = 9,
    AllRemove = 10,
    BoosterBomb = 11,
};

constexpr int ToInt(eColor c) {
    return static_cast<int>(c);
}
constexpr int ToInt(eItem i) {
    return static_cast<int>(i);
}

// A cell of the board: x is the column from the left, y the row from the bottom.
struct Position {
    std::int32_t x = 0;
    std::int32_t y = 0;
    constexpr Position() = default;
    constexpr Position(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}
    constexpr bool operator==(const Position&) const = default;
};

// Callbacks carried by sequences; inline storage keeps steady play allocation-free.
using Callback = gt::InplaceFunction<void(), 48>;
using BoolCallback = gt::InplaceFunction<void(bool), 48>;
using MoveSuccess = gt::InplaceFunction<void(int, int), 48>;

// A short list of colours (the exclusion list of a re-deal); never allocates.
class ColorList {
public:
    void Add(eColor c) {
        if (_count < static_cast<int>(_items.size())) _items[_count++] = c;
    }
    bool Contains(eColor c) const {
        for (int i = 0; i < _count; ++i)
            if (_items[i] == c) return true;
        return false;
    }
    bool Empty() const { return _count == 0; }
    int Count() const { return _count; }
    void Clear() { _count = 0; }
    const eColor* begin() const { return _items.data(); }
    const eColor* end() const { return _items.data() + _count; }

private:
    std::array<eColor, 24> _items{};
    int _count = 0;
};
