// One candidate group of equal-coloured blocks: the block it was searched from,
// every block of the group, and the blocks its removal actually takes.
#pragma once
#include "board/BlockSet.hpp"

struct Match {
    Block* MasterBlock = nullptr;
    BlockSet MatchBlockLst;
    BlockSet RemoveBlockLst;

    void Init() {
        MasterBlock = nullptr;
        MatchBlockLst.Clear();
        RemoveBlockLst.Clear();
    }
};
