// Rasterised art kept on disk between runs, in the per-user cache folder: one file per
// (program version, art content, pixel size), checked when read (a damaged or foreign file is
// removed and counts as missing), written atomically (a temporary file renamed into place, so
// two copies of the game can share the folder) and bounded in total size (the least recently
// used files go first).
//
// Thread safety: every method may be called from any thread at once.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

struct SDL_Surface;

namespace gt {

class RasterCache {
public:
    struct Key {
        std::uint64_t art = 0; // the art's content hash
        int width = 0, height = 0;
    };

    // The folder named by GEMTIDE_CACHE_DIR, else $XDG_CACHE_HOME/gemtide, else ~/.cache/gemtide;
    // empty when none can be found (then nothing is cached on disk).
    static std::string DefaultFolder();

    // `versionTag` names the program build whose rasters these are; files of another build are
    // ignored. An empty folder disables the cache.
    RasterCache(std::string folder, std::string versionTag, std::uint64_t limitBytes = 64ull << 20);

    bool Enabled() const { return !_folder.empty(); }
    const std::string& Folder() const { return _folder; }

    // A new surface with the cached pixels, or null. `opaque` receives whether every pixel is.
    SDL_Surface* Load(const Key& key, bool* opaque) const;
    // Whether a file of the right size is kept under `key` (its pixels are checked when read).
    bool Holds(const Key& key) const;
    // Writes the surface (32 bits a pixel) under `key`; failures are silent (it is a cache).
    void Store(const Key& key, SDL_Surface* surface, bool opaque) const;
    // Removes the least recently used files until the folder holds at most the limit.
    void Trim() const;

    std::string PathOf(const Key& key) const;

private:
    std::uint64_t Tag(const Key& key) const;

    std::string _folder;
    std::uint64_t _version = 0;
    std::uint64_t _limit = 0;
    mutable std::atomic<std::uint64_t> _tempCounter{0};
};

} // namespace gt
