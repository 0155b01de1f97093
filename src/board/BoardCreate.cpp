// Building a game's board: a spawn point per column, a tile, a block and a
// reserve block per cell, colours dealt so that no three line up, and a re-deal
// until at least one move exists.
#include "board/BoardObjects.hpp"
#include "board/GameManager.hpp"

// Deals column by column from the bottom up, so a new cell need only be compared with the cells to
// its left and below. The maps and spawn queues hold plain pointers, while the _all lists own the
// objects. The spawn point of a column is made first because each cell also queues a reserve block
// there.
void GameManager::CreateMap() {
    currMap.Reset(mapSizeX, mapSizeY);
    mapTiles.Reset(mapSizeX, mapSizeY);
    spawnPos.assign(static_cast<std::size_t>(mapSizeX), nullptr);
    _allBlock.reserve(static_cast<std::size_t>(2 * mapSizeX * mapSizeY));
    _allTile.reserve(static_cast<std::size_t>(mapSizeX * mapSizeY));
    _allSpawnPos.reserve(static_cast<std::size_t>(mapSizeX));

    const auto fx = [this](int x) { return scaleX * static_cast<float>(x); };
    const auto fy = [this](int y) { return scaleY * static_cast<float>(y); };

    for (int x = 0; x < mapSizeX; ++x) {
        auto spawn = board::MakeSpawn(_spwanRoot, {fx(x), fy(mapSizeY), 0});
        spawn->Init(x, mapSizeY);
        spawnPos[static_cast<std::size_t>(x)] = spawn.get();
        _allSpawnPos.push_back(std::move(spawn));

        ColorList exceptColors;
        for (int y = 0; y < mapSizeY; ++y) {
            auto tile = board::MakeTile(_titleRoot, {fx(x), fy(y), 0});
            tile->Init(x, y, 1);
            mapTiles(x, y) = tile.get();
            const gt::Vector3 tilePos = tile->node->Position();
            _allTile.push_back(std::move(tile));

            auto block = board::MakeBlock(this, _blockRoot, tilePos);
            block->Init(x, y);
            const eColor c = block->_color;
            // With Red at columns 0 and 1 of a row, a Red drawn for column 2 would complete a line
            // and is excluded.
            if (x >= 2 && currMap(x - 1, y)->_color == c && currMap(x - 2, y)->_color == c)
                exceptColors.Add(c);
            if (y >= 2 && currMap(x, y - 1)->_color == c && currMap(x, y - 2)->_color == c)
                exceptColors.Add(c);
            if (!exceptColors.Empty()) {
                // The new colour is not checked again, so both neighbours' colours are barred too:
                // replacing a Red that ends a row must not complete a column of Blue.
                if (x > 0) exceptColors.Add(currMap(x - 1, y)->_color);
                if (y > 0) exceptColors.Add(currMap(x, y - 1)->_color);
                block->ChangeExceptColor(exceptColors);
                // The list serves the whole column and ChangeExceptColor adds to it, so leftovers
                // would force needless redraws above.
                exceptColors.Clear();
            }
            currMap(x, y) = block.get();
            _allBlock.push_back(std::move(block));

            SpawnPos* column = spawnPos[static_cast<std::size_t>(x)];
            auto reserve = board::MakeBlock(this, _blockRoot, column->node->Position());
            // Row mapSizeY is one past the top row, so a reserve's position lies outside the grid.
            reserve->Init(x, mapSizeY);
            Block* reserveBlock = reserve.get();
            _allBlock.push_back(std::move(reserve));
            column->AddBlock(reserveBlock);
        }
    }

    while (!FindPossibleMatch())
        ShuffleBlock();
    ResetBoardCursor();
}

// Empties the cell only; the block stays alive in _allBlock. Cells outside the map are ignored.
void GameManager::RemoveMapBlock(int x, int y) {
    if (x < 0 || y < 0 || x >= currMap.SizeX() || y >= currMap.SizeY()) return;
    if (currMap(x, y)) currMap(x, y) = nullptr;
}
