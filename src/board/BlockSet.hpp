// A set of blocks that keeps insertion order and holds no duplicates, with room
// for every cell of the largest board, so building match groups never allocates.
#pragma once
#include <array>
#include <cstddef>

class Block;

class BlockSet {
public:
    static constexpr int Capacity = 128;

    // Adds `b` unless it is already present; returns true when it was added.
    bool Add(Block* b) {
        if (!b || Contains(b) || _count >= Capacity) return false;
        _items[_count++] = b;
        return true;
    }
    bool Contains(const Block* b) const {
        for (int i = 0; i < _count; ++i)
            if (_items[i] == b) return true;
        return false;
    }
    void Clear() { _count = 0; }
    int Count() const { return _count; }
    bool Empty() const { return _count == 0; }
    Block* operator[](int i) const { return _items[i]; }
    Block* const* begin() const { return _items.data(); }
    Block* const* end() const { return _items.data() + _count; }

private:
    std::array<Block*, Capacity> _items{};
    int _count = 0;
};
