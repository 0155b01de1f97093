// Vector art the renderer can rasterise at any pixel size: SVG documents registered once by
// path, each with its declared size and a hash of its content (which keys the raster cache).
//
// Lifetime: registered art lives for the whole run (ids stay valid; registering a path again
// gives the same id). Registration is for the main thread; a registered source is immutable
// and may be read from any thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace gt {

struct ArtSource {
    std::string path;
    std::shared_ptr<const std::string> svg; // the whole document
    std::uint64_t contentHash = 0;
    float width = 0, height = 0; // declared size in the document's own units
};

// The id of the art at `path`, or -1 when the file is missing or declares no size (the caller
// says so in its own words).
int RegisterArtFile(const std::string& path);
// Null for an id that was never registered.
const ArtSource* Art(int id);

// 64-bit FNV-1a, for content keys.
std::uint64_t HashBytes(const void* data, std::size_t size, std::uint64_t seed = 0xcbf29ce484222325ull);

// The drawing size an SVG document declares: its viewBox, else its width and height.
bool ReadSvgSize(std::string_view svg, float* width, float* height);

} // namespace gt
