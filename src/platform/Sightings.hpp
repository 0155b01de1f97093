// For how many frames in a row things were asked for, in a fixed table that never allocates: the
// renderer counts the sizes it is asked to draw so that only the sizes that stay get rasters of
// their own. A full table forgets the least recently seen key among the few where a new key may go.
//
// Main thread only; `Key` must be equality-comparable and `Hash` must hash it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace gt {

template <typename Key, typename Hash, std::size_t Slots = 1024> class Sightings {
public:
    // Counts `key` for `frame` (once per frame) and gives the number of frames in a row, up to
    // this one, it was seen in.
    std::uint32_t See(const Key& key, std::uint64_t frame) {
        Slot& s = SlotFor(key);
        if (!s.used || !(s.key == key)) s = Slot{key, frame, 0, true};
        if (s.frames == 0 || s.lastFrame + 1 < frame) {
            s.frames = 1; // new, or a gap since it was last seen
        } else if (s.lastFrame + 1 == frame) {
            ++s.frames;
        }
        s.lastFrame = frame;
        return s.frames;
    }
    // Frames in a row `key` was last seen in (0 when forgotten or never seen).
    std::uint32_t Frames(const Key& key) const {
        const std::size_t h = Hash{}(key);
        for (std::size_t i = 0; i < kProbes; ++i) {
            const Slot& s = _slots[(h + i) % Slots];
            if (s.used && s.key == key) return s.frames;
        }
        return 0;
    }

private:
    static constexpr std::size_t kProbes = 8;
    struct Slot {
        Key key{};
        std::uint64_t lastFrame = 0;
        std::uint32_t frames = 0;
        bool used = false;
    };
    Slot& SlotFor(const Key& key) {
        const std::size_t h = Hash{}(key);
        Slot* victim = nullptr;
        for (std::size_t i = 0; i < kProbes; ++i) {
            Slot& s = _slots[(h + i) % Slots];
            if (s.used && s.key == key) return s;
            if (!s.used) return s;
            if (!victim || s.lastFrame < victim->lastFrame) victim = &s;
        }
        return *victim;
    }
    std::array<Slot, Slots> _slots{};
};

} // namespace gt
