// The background of one board cell, and the spawn point of a column (a tile
// above the top row that holds the column's queue of hidden reserve blocks).
#pragma once
#include "platform/Scene.hpp"

#include <array>

class Block;

// First-in first-out ring of blocks with a fixed capacity (a column's board and
// reserve blocks together), so refills never allocate.
class BlockQueue {
public:
    static constexpr int Capacity = 32;
    bool Empty() const { return _count == 0; }
    int Count() const { return _count; }
    bool Enqueue(Block* b) {
        if (_count == Capacity) return false;
        _items[(_head + _count) % Capacity] = b;
        ++_count;
        return true;
    }
    Block* Dequeue() {
        if (_count == 0) return nullptr;
        Block* b = _items[_head];
        _head = (_head + 1) % Capacity;
        --_count;
        return b;
    }
    Block* At(int i) const { return _items[(_head + i) % Capacity]; }
    void Clear() { _head = _count = 0; }

private:
    std::array<Block*, Capacity> _items{};
    int _head = 0;
    int _count = 0;
};

class Tile {
public:
    explicit Tile(gt::Node* node, gt::Node* spr) : node(node), _spr(spr) {}
    virtual ~Tile() = default;

    int posIdx_x = 0;
    int posIdx_y = 0;
    int type = -1;
    gt::Node* node = nullptr;
    gt::Node* _spr = nullptr;

    void Init(int x, int y, int type);
    void SetTileImg();
};

class SpawnPos : public Tile {
public:
    explicit SpawnPos(gt::Node* node) : Tile(node, nullptr) {}

    BlockQueue spawnQueue; // hidden reserve blocks of this column, oldest first
    int QueueCnt = 0;

    void Init(int x, int y);
    void AddBlock(Block* block);
    Block* SetFallBlock();
};
