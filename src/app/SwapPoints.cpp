// The greedy bot's estimate: the cells a swap clears, gathered in a bit set of
// the board, each worth its block's points.
#include "app/SwapPoints.hpp"

#include "board/GameManager.hpp"

#include <bitset>

namespace {

// Scores one swap without touching the board: a View answers reads of a cell as if the two blocks
// had already traded places, and its methods mark cells in a bit set that Points then adds up.
// ImmediatePoints takes one of three routes, tried in a fixed order: a MultiColor on either side,
// then two items meeting, then plain lines with the items inside them. A cell is one bit, so a
// block reached by several lines or items still counts once.
constexpr int MaxSide = 16;
using Cells = std::bitset<MaxSide * MaxSide>;

struct View {
    const GameManager& gm;
    Position a, b;
    int w, h;

    bool In(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    // The block in a cell once a and b have traded places.
    const Block* At(int x, int y) const {
        // Cell a reads the block that still stands at b, and the reverse. With a at (2,3) and b at
        // (3,3), asking for (2,3) returns the block stored at (3,3).
        Position p{x, y};
        if (p == a)
            p = b;
        else if (p == b)
            p = a;
        return gm.currMap(p.x, p.y);
    }
    eColor ColourAt(int x, int y) const {
        const Block* blk = At(x, y);
        return blk ? blk->_color : eColor::None;
    }
    // The stride is MaxSide, not w, so (3,2) is bit 2 * 16 + 3 = 35 whatever the board's width.
    static std::size_t Bit(int x, int y) { return static_cast<std::size_t>(y * MaxSide + x); }

    void Row(Cells& c, int y) const {
        for (int x = 0; x < w; ++x)
            c.set(Bit(x, y));
    }
    void Column(Cells& c, int x) const {
        for (int y = 0; y < h; ++y)
            c.set(Bit(x, y));
    }
    void Square(Cells& c, int cx, int cy, int reach) const {
        for (int x = cx - reach; x <= cx + reach; ++x)
            for (int y = cy - reach; y <= cy + reach; ++y)
                if (In(x, y)) c.set(Bit(x, y));
    }
    void Colour(Cells& c, eColor colour) const {
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y)
                if (ColourAt(x, y) == colour) c.set(Bit(x, y));
    }

    // The lines of three or more through `p` after the swap.
    void Lines(Cells& c, Position p) const {
        const eColor colour = ColourAt(p.x, p.y);
        if (colour == eColor::None) return;
        int left = p.x, right = p.x, down = p.y, up = p.y;
        while (In(left - 1, p.y) && ColourAt(left - 1, p.y) == colour)
            --left;
        while (In(right + 1, p.y) && ColourAt(right + 1, p.y) == colour)
            ++right;
        while (In(p.x, down - 1) && ColourAt(p.x, down - 1) == colour)
            --down;
        while (In(p.x, up + 1) && ColourAt(p.x, up + 1) == colour)
            ++up;
        // Both ends are inclusive, so a difference of 2 means three cells: left 2 and right 4
        // cover 2, 3 and 4.
        if (right - left >= 2)
            for (int x = left; x <= right; ++x)
                c.set(Bit(x, p.y));
        if (up - down >= 2)
            for (int y = down; y <= up; ++y)
                c.set(Bit(p.x, y));
    }

    // The area an item in (x, y) clears when it goes off.
    void Fire(Cells& c, int x, int y, eItem item) const {
        switch (item) {
        case eItem::Liner_Col:
            Column(c, x);
            break;
        case eItem::Liner_Row:
            Row(c, y);
            break;
        case eItem::Package:
            Square(c, x, y, 1);
            break;
        case eItem::MultiColor:
        case eItem::None:
            break;
        }
    }

    // Reads through At, so the two swapped blocks are priced at their new cells. A row of three
    // holding one Liner_Col, on a full board 8 high, marks 3 + 7 = 10 cells: nine plain blocks and
    // the liner give 90 + 20 = 110.
    int Points(const Cells& c) const {
        int sum = 0;
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                if (!c.test(Bit(x, y))) continue;
                const Block* blk = At(x, y);
                if (!blk) continue;
                switch (blk->_item) {
                case eItem::None:
                    sum += 10;
                    break;
                case eItem::Liner_Col:
                case eItem::Liner_Row:
                    sum += 20;
                    break;
                case eItem::Package:
                    sum += 30;
                    break;
                case eItem::MultiColor:
                    sum += 40;
                    break;
                }
            }
        return sum;
    }
};

bool IsLiner(eItem i) {
    return i == eItem::Liner_Col || i == eItem::Liner_Row;
}

} // namespace

int ImmediatePoints(const GameManager& gm, Position a, Position b) {
    const int w = gm.mapSizeX, h = gm.mapSizeY;
    // A side above 16 would let cells share a bit: (16,0) and (0,1) both map to 16.
    if (gm.currMap.Empty() || w > MaxSide || h > MaxSide) return 0;
    const View v{gm, a, b, w, h};
    const Block* dragged = gm.currMap(a.x, a.y);
    const Block* other = gm.currMap(b.x, b.y);
    if (!dragged || !other) return 0;
    const eItem i = dragged->_item, j = other->_item;
    Cells cleared;

    if (i == eItem::MultiColor || j == eItem::MultiColor) {
        const eItem partner = i == eItem::MultiColor ? j : i;
        const Block* plain = i == eItem::MultiColor ? other : dragged;
        if (partner == eItem::MultiColor) {
            v.Square(cleared, 0, 0, MaxSide); // the whole board
        } else {
            // Every block of the partner's colour goes, each firing as the partner's item would.
            const eColor colour = plain->_color;
            v.Colour(cleared, colour);
            if (partner != eItem::None)
                for (int x = 0; x < w; ++x)
                    for (int y = 0; y < h; ++y)
                        if (v.ColourAt(x, y) == colour) v.Fire(cleared, x, y, partner);
        }
        // The MultiColor need not have the partner's colour, so both swapped cells are marked
        // explicitly.
        cleared.set(View::Bit(a.x, a.y));
        cleared.set(View::Bit(b.x, b.y));
        return v.Points(cleared);
    }
    if (i != eItem::None && j != eItem::None) {
        // A composition around the cell the dragged item lands on.
        if (IsLiner(i) && IsLiner(j)) {
            // On a full 8 by 8 board the cross has 15 cells; with 13 plain blocks and the two
            // liners it scores 130 + 40 = 170.
            v.Row(cleared, b.y);
            v.Column(cleared, b.x);
        } else if (IsLiner(i) || IsLiner(j)) {
            // With b at an edge, one row or column of the band falls off the board and In drops
            // it.
            for (int d = -1; d <= 1; ++d) {
                if (v.In(0, b.y + d)) v.Row(cleared, b.y + d);
                if (v.In(b.x + d, 0)) v.Column(cleared, b.x + d);
            }
        } else {
            v.Square(cleared, b.x, b.y, 2);
        }
        return v.Points(cleared);
    }

    v.Lines(cleared, a);
    v.Lines(cleared, b);
    // An item swapped with a plain block needs a line to go off; without one the swap is worth 0.
    if (cleared.none()) return 0;
    // Items inside the lines go off too.
    Cells fired = cleared;
    // The loop tests cleared but writes to fired. With a single set, items hit during the scan
    // could fire as well, depending on the scan order.
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (cleared.test(View::Bit(x, y)))
                if (const Block* blk = v.At(x, y)) v.Fire(fired, x, y, blk->_item);
    return v.Points(fired);
}
