// FNV-1a over the board's cells and counters.
#include "board/BoardHash.hpp"

#include "board/GameManager.hpp"
#include "player/Data.hpp"

namespace {

struct Fnv {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void Add(std::int64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<std::uint64_t>(v >> (8 * i)) & 0xffu;
            h *= 0x100000001b3ULL;
        }
    }
};

} // namespace

std::uint64_t BoardHash(const GameManager& gm) {
    Fnv f;
    f.Add(gm.mapSizeX);
    f.Add(gm.mapSizeY);
    if (!gm.currMap.Empty())
        for (int x = 0; x < gm.mapSizeX; ++x)
            for (int y = 0; y < gm.mapSizeY; ++y) {
                const Block* b = gm.currMap(x, y);
                // An empty cell is neither a colour nor an item.
                f.Add(b ? ToInt(b->_color) : -2);
                f.Add(b ? ToInt(b->_item) : -2);
            }
    f.Add(Data::Inst ? Data::Inst->Score() : 0);
    f.Add(Data::Inst ? Data::Inst->MoveCount() : 0);
    return f.h;
}
