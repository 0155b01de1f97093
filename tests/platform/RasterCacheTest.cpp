// The disk cache of rasters: a round trip keeps every pixel, damaged or cut files are removed
// and count as missing, another build's files are not used, the folder is trimmed oldest first,
// and two writers of one entry never leave a reader a half-written file.
#include "platform/RasterCache.hpp"
#include "support/TempDir.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Makes a repeatable noise picture, so a shifted, swapped or lost pixel is likely to show. The
// caller frees the surface. Rows are found through the pitch, which may be larger than four bytes
// times the width.
SDL_Surface* Pattern(int w, int h, std::uint32_t seed, bool opaque) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps modulo 2^32 by definition. Pixel (1, 0) with seed 5 gives
            // 7 ^ 5 = 2, and twice the factor wraps to 1013904226.
            std::uint32_t v = (static_cast<std::uint32_t>(x * 7 + y * 13) ^ seed) * 2654435761u;
            // On a little-endian machine the top byte of an RGBA32 pixel is its alpha, so the mask
            // makes it 255.
            row[x] = opaque ? (v | 0xff000000u) : v;
        }
    }
    return s;
}

// Compares row by row and only the four bytes of each pixel, since padding at the end of a row may
// differ between two equal pictures.
bool SamePixels(const SDL_Surface* a, const SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const unsigned char*>(a->pixels) + y * a->pitch,
                        static_cast<const unsigned char*>(b->pixels) + y * b->pitch,
                        static_cast<std::size_t>(a->w) * 4) != 0)
            return false;
    return true;
}

class RasterCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        _temp = std::make_unique<gt::test::TempDir>("gemtide-rastercache");
        // A subfolder that does not exist yet, so each test's cache starts without its folder.
        dir = _temp->Path() / "t";
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    std::unique_ptr<gt::test::TempDir> _temp; // a folder of this test's own
};

TEST_F(RasterCacheTest, RoundTripKeepsEveryPixelAndLeavesNoTemporaryFile) {
    gt::RasterCache cache(dir.string(), "build A");
    ASSERT_TRUE(cache.Enabled());
    const gt::RasterCache::Key key{0x1234, 37, 21};
    SDL_Surface* s = Pattern(37, 21, 5, false);
    // Starts true, so the false expected after the reload must have been written by Load.
    bool opaque = true;
    EXPECT_EQ(cache.Load(key, &opaque), nullptr);
    cache.Store(key, s, false);
    SDL_Surface* back = cache.Load(key, &opaque);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(SamePixels(s, back));
    EXPECT_FALSE(opaque);
    SDL_FreeSurface(back);

    const gt::RasterCache::Key solidKey{0x1234, 21, 37}; // same art, another size
    SDL_Surface* solid = Pattern(21, 37, 9, true);
    cache.Store(solidKey, solid, true);
    back = cache.Load(solidKey, &opaque);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(opaque);
    SDL_FreeSurface(back);
    // Two entries must give exactly two files; a temporary file left behind would fail either the
    // extension check or the count.
    int files = 0;
    for (const auto& e : fs::directory_iterator(cache.Folder())) {
        EXPECT_EQ(e.path().extension(), ".raster") << e.path();
        ++files;
    }
    EXPECT_EQ(files, 2);
    SDL_FreeSurface(s);
    SDL_FreeSurface(solid);
}

TEST_F(RasterCacheTest, DamagedFilesAreRemovedAndAnotherBuildsAreNotUsed) {
    gt::RasterCache cache(dir.string(), "build A");
    const gt::RasterCache::Key key{99, 16, 16};
    SDL_Surface* s = Pattern(16, 16, 3, false);
    const std::string path = cache.PathOf(key);
    struct Damage {
        const char* what;
        void (*apply)(const std::string&);
    };
    const Damage damages[] = {
        {"a flipped pixel byte",
         [](const std::string& p) {
             // Opening for both reading and writing keeps the contents, so one byte is replaced
             // and the length stays the same. A check of the file size alone would not notice it.
             std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(-5, std::ios::end);
             f.put('\x5a');
         }},
        {"cut short", [](const std::string& p) { fs::resize_file(p, fs::file_size(p) - 64); }},
        {"a trailing byte",
         [](const std::string& p) { std::ofstream(p, std::ios::app | std::ios::binary) << 'x'; }},
        {"no header",
         [](const std::string& p) { std::ofstream(p, std::ios::binary | std::ios::trunc) << "GT"; }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Stored anew in each round, because the Load of the round before removed the damaged
        // file.
        cache.Store(key, s, false);
        d.apply(path);
        EXPECT_EQ(cache.Load(key, nullptr), nullptr);
        EXPECT_FALSE(fs::exists(path)) << "a damaged file stays";
    }

    cache.Store(key, s, false);
    // Same folder and key, but another build's text: the entry must count as missing and yet stay
    // on disk, unlike a damaged one.
    gt::RasterCache other(dir.string(), "build B");
    EXPECT_EQ(other.Load(key, nullptr), nullptr);
    SDL_Surface* back = cache.Load(key, nullptr);
    EXPECT_NE(back, nullptr) << "another build removed this build's file";
    SDL_FreeSurface(back);
    SDL_FreeSurface(s);
}

TEST_F(RasterCacheTest, TrimRemovesTheLeastRecentlyUsedFirst) {
    // 32 * 32 * 4 + 64 = 4160 bytes, so the limit of 12480 has room for three entries, while the
    // five stored below need over 20000.
    const std::uint64_t one = 32 * 32 * 4 + 64; // pixels and the header, about
    gt::RasterCache cache(dir.string(), "build A", 3 * one);
    SDL_Surface* s = Pattern(32, 32, 1, false);
    for (int i = 0; i < 5; ++i)
        cache.Store({static_cast<std::uint64_t>(i), 32, 32}, s, false);
    // Age them in order, then use the oldest: it becomes the newest.
    const auto now = fs::file_time_type::clock::now();
    // Entry 0 becomes 10 minutes old and entry 4 becomes 6. The times are set by hand because
    // stores in quick succession may get equal ones.
    for (int i = 0; i < 5; ++i)
        fs::last_write_time(cache.PathOf({static_cast<std::uint64_t>(i), 32, 32}),
                            now - std::chrono::minutes(10 - i));
    // Loading renews the entry's file time, so the order from the oldest is now 1, 2, 3, 4, 0, and
    // trimming to three drops 1 and 2.
    SDL_FreeSurface(cache.Load({0, 32, 32}, nullptr));
    cache.Trim();
    std::uintmax_t total = 0;
    for (const auto& e : fs::directory_iterator(cache.Folder()))
        total += e.file_size();
    EXPECT_LE(total, 3 * one);
    for (int i : {0, 3, 4})
        EXPECT_TRUE(fs::exists(cache.PathOf({static_cast<std::uint64_t>(i), 32, 32}))) << i;
    for (int i : {1, 2})
        EXPECT_FALSE(fs::exists(cache.PathOf({static_cast<std::uint64_t>(i), 32, 32}))) << i;
    SDL_FreeSurface(s);
}

// Two copies of the game share the folder: both keep rewriting one entry while a third reads
// it; every read is either a miss or the whole picture, never a mix.
TEST_F(RasterCacheTest, ConcurrentWritersNeverShowAReaderAHalfFile) {
    // Two objects with the same folder and build text use the same file for a key, as two running
    // copies of the game would.
    gt::RasterCache a(dir.string(), "build A"), b(dir.string(), "build A");
    const gt::RasterCache::Key key{7, 64, 64};
    SDL_Surface* s = Pattern(64, 64, 11, false);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    // The pointer is captured by value since it changes with each turn of the loop. The rest is
    // captured by reference, so the threads must be joined before these locals go.
    for (gt::RasterCache* c : {&a, &b})
        writers.emplace_back([&, c] {
            while (!stop)
                c->Store(key, s, false);
        });
    int hits = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Misses do not count, and the deadline ends the loop if hits stay away.
    while (hits < 200 && std::chrono::steady_clock::now() < until) {
        SDL_Surface* back = a.Load(key, nullptr);
        if (!back) continue;
        ++hits;
        // EXPECT, not ASSERT: leaving the test here would destroy threads that are still joinable,
        // which terminates the program.
        EXPECT_TRUE(SamePixels(s, back));
        SDL_FreeSurface(back);
    }
    // Must come before the joins, or the writers would never finish.
    stop = true;
    for (std::thread& t : writers)
        t.join();
    // Without this a cache that misses on every read would pass.
    EXPECT_EQ(hits, 200);
    SDL_FreeSurface(s);
}

} // namespace
