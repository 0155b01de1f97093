// Raster cache files: a fixed header (magic, format, key, size, pixel format, flags, checksum)
// followed by the rows of pixels.
#include "platform/RasterCache.hpp"

#include "platform/Art.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <unistd.h>
#include <vector>

namespace gt {
namespace {

namespace fs = std::filesystem;

// Keeps rasterised pixels on disk under names hashed from version, art and size, and hands them
// back as new surfaces. Storing writes header and rows to a temporary file and renames it; loading
// accepts a file only if header, length and checksum all agree, and deletes it otherwise. Both
// loading and the cheaper presence test refresh the file's modification time, which trimming later
// uses as its order of last use. Without a usable folder the folder string stays empty and these
// operations do nothing.
constexpr char kMagic[8] = {'G', 'T', 'R', 'A', 'S', 'T', 'E', 'R'};
// Raise this when Header or the pixel layout changes: Load then rejects and removes older files
// instead of misreading them.
constexpr std::uint32_t kFileFormat = 1;
constexpr int kMaxSide = 8192;

// Written and read as raw memory, in the machine's own byte order. The fields are ordered so that
// no padding falls between them, 56 bytes in all, and Holds relies on this size.
struct Header {
    char magic[8];
    std::uint32_t fileFormat;
    std::uint32_t pixelFormat;
    std::uint64_t version;
    std::uint64_t art;
    std::int32_t width, height;
    std::uint32_t flags; // 1: opaque
    std::uint32_t reserved;
    std::uint64_t checksum;
};

// A fast 64-bit mix over whole words (the pixel rows are a multiple of four bytes).
std::uint64_t Checksum(const SDL_Surface* s) {
    // The size goes into the starting value, so equal bytes in another shape give another sum:
    // 10x20 starts from 330, 20x10 from 630.
    std::uint64_t h = 0x9e3779b97f4a7c15ull ^ static_cast<std::uint64_t>(s->w * 31 + s->h);
    const auto* base = static_cast<const unsigned char*>(s->pixels);
    const std::size_t rowBytes = static_cast<std::size_t>(s->w) * 4;
    for (int y = 0; y < s->h; ++y) {
        // Stepping by pitch but hashing only rowBytes leaves row padding out, so the sum is the
        // same for surfaces with different pitches.
        const unsigned char* row = base + static_cast<std::ptrdiff_t>(y) * s->pitch;
        std::size_t i = 0;
        for (; i + 8 <= rowBytes; i += 8) {
            std::uint64_t v;
            std::memcpy(&v, row + i, 8);
            h = (h ^ v) * 0xff51afd7ed558ccdull;
            h ^= h >> 29;
        }
        // An odd width leaves four bytes over: a row of 3 pixels is 12 bytes, one whole word and
        // then these.
        for (; i < rowBytes; ++i)
            h = (h ^ row[i]) * 0x100000001b3ull;
    }
    return h;
}

bool ReadAll(std::FILE* f, void* p, std::size_t n) {
    return std::fread(p, 1, n, f) == n;
}

} // namespace

// A variable set to an empty string counts as unset. The first one is used exactly as given, while
// the other two get a subfolder of their own.
std::string RasterCache::DefaultFolder() {
    if (const char* dir = std::getenv("GEMTIDE_CACHE_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/gemtide";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/gemtide";
    return {};
}

RasterCache::RasterCache(std::string folder, std::string versionTag, std::uint64_t limitBytes)
    : _limit(limitBytes) {
    if (folder.empty()) return;
    std::error_code ec;
    // A subfolder of its own, because Trim counts and may delete whatever files it finds there.
    const fs::path dir = fs::path(folder) / "rasters";
    fs::create_directories(dir, ec);
    if (ec) return; // no writable folder: no disk cache
    _folder = dir.string();
    _version = HashBytes(versionTag.data(), versionTag.size());
}

std::uint64_t RasterCache::Tag(const Key& key) const {
    // Four 64-bit values leave no padding, so the hashed bytes depend on nothing but the version
    // and the key.
    const std::uint64_t parts[4] = {_version, key.art, static_cast<std::uint64_t>(key.width),
                                    static_cast<std::uint64_t>(key.height)};
    return HashBytes(parts, sizeof parts);
}

std::string RasterCache::PathOf(const Key& key) const {
    return fmt::format("{}/{:016x}.raster", _folder, Tag(key));
}

// The caller owns the returned surface and must free it. A missing file is a plain miss; one that
// fails a check is also removed.
SDL_Surface* RasterCache::Load(const Key& key, bool* opaque) const {
    if (!Enabled()) return nullptr;
    const std::string path = PathOf(key);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    Header h{};
    SDL_Surface* s = nullptr;
    // The name is only a hash, so the key is compared again with the header's own fields.
    // Requiring 32 bits a pixel is what makes width * 4 the right row length below.
    bool good = ReadAll(f, &h, sizeof h) && std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 &&
                h.fileFormat == kFileFormat && h.version == _version && h.art == key.art &&
                h.width == key.width && h.height == key.height && h.width > 0 && h.height > 0 &&
                h.width <= kMaxSide && h.height <= kMaxSide && SDL_BITSPERPIXEL(h.pixelFormat) == 32 &&
                SDL_ISPIXELFORMAT_PACKED(h.pixelFormat);
    // If no surface can be made, good stays true: the file is kept and null is returned.
    if (good) s = SDL_CreateRGBSurfaceWithFormat(0, h.width, h.height, 32, h.pixelFormat);
    if (s) {
        const std::size_t rowBytes = static_cast<std::size_t>(h.width) * 4;
        auto* base = static_cast<unsigned char*>(s->pixels);
        for (int y = 0; good && y < h.height; ++y)
            good = ReadAll(f, base + static_cast<std::ptrdiff_t>(y) * s->pitch, rowBytes);
        // The end of the file must follow the last row, so a file with extra bytes is refused as
        // well.
        good = good && std::fgetc(f) == EOF && Checksum(s) == h.checksum;
    }
    std::fclose(f);
    if (!good) {
        // Damaged, cut short or written by another build under a colliding name: it goes, and
        // the art is rasterised again.
        if (s) SDL_FreeSurface(s);
        std::remove(path.c_str());
        return nullptr;
    }
    // Reading counts as use, so the files in use are the last to be trimmed.
    std::error_code ec;
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
    if (opaque) *opaque = (h.flags & 1) != 0;
    return s;
}

bool RasterCache::Holds(const Key& key) const {
    if (!Enabled() || key.width <= 0 || key.height <= 0) return false;
    const std::string path = PathOf(key);
    std::error_code ec;
    const auto bytes = fs::file_size(path, ec);
    // A 10x20 raster must be 56 + 800 = 856 bytes. The cast widens the product before it can
    // overflow an int.
    const auto expected = sizeof(Header) + static_cast<std::uintmax_t>(key.width) * key.height * 4;
    if (ec || bytes != expected) return false;
    // Counts as use, as reading does.
    fs::last_write_time(path, fs::file_time_type::clock::now(), ec);
    return true;
}

void RasterCache::Store(const Key& key, SDL_Surface* s, bool opaque) const {
    // A surface whose size differs from the key would be written under a name whose header check
    // Load could never pass.
    if (!Enabled() || !s || s->format->BytesPerPixel != 4 || s->w != key.width || s->h != key.height) return;
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.fileFormat = kFileFormat;
    h.pixelFormat = s->format->format;
    h.version = _version;
    h.art = key.art;
    h.width = s->w;
    h.height = s->h;
    h.flags = opaque ? 1 : 0;
    h.checksum = Checksum(s);
    const std::string path = PathOf(key);
    // The process id separates running copies and the counter separates threads, so no two writers
    // share a temporary file. It lies beside its target because a rename cannot cross file
    // systems.
    const std::string temp = fmt::format("{}.{}-{}.tmp", path, static_cast<long>(getpid()), _tempCounter++);
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return;
    bool good = std::fwrite(&h, 1, sizeof h, f) == sizeof h;
    const std::size_t rowBytes = static_cast<std::size_t>(s->w) * 4;
    const auto* base = static_cast<const unsigned char*>(s->pixels);
    for (int y = 0; good && y < s->h; ++y)
        good = std::fwrite(base + static_cast<std::ptrdiff_t>(y) * s->pitch, 1, rowBytes, f) == rowBytes;
    // Closing comes first in the expression so that it happens even after a failed write; it also
    // flushes, so it can itself report a full disk.
    good = std::fclose(f) == 0 && good;
    if (!good || std::rename(temp.c_str(), path.c_str()) != 0) std::remove(temp.c_str());
}

void RasterCache::Trim() const {
    if (!Enabled()) return;
    struct File {
        fs::path path;
        std::uintmax_t size;
        fs::file_time_type used;
    };
    std::vector<File> files;
    std::uintmax_t total = 0;
    std::error_code ec;
    // The error-code forms do not throw: an unreadable folder ends the loop, and a file that
    // vanishes meanwhile is skipped.
    for (fs::directory_iterator it(_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        const std::uintmax_t size = it->file_size(e);
        if (e) continue;
        const auto used = it->last_write_time(e);
        if (e) continue;
        files.push_back({it->path(), size, used});
        total += size;
    }
    if (total <= _limit) return;
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.used < b.used; });
    for (const File& f : files) {
        if (total <= _limit) break;
        std::error_code e;
        // Only a file really removed lowers the total. With a limit of 64 MB and files of 30, 30
        // and 20, oldest first, one removal leaves 50 and the loop stops.
        if (fs::remove(f.path, e)) total -= f.size;
    }
}

} // namespace gt
