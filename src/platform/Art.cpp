// The art registry and the small SVG root reader it needs.
#include "platform/Art.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gt {
namespace {

// One for the process, shared by every world: worlds on other threads register
// and look up art at the same time, so every access holds the lock. A source,
// once registered, never moves or changes.
struct Registry {
    std::mutex lock;
    std::vector<std::unique_ptr<ArtSource>> sources;
    std::unordered_map<std::string, int> byPath;
};
Registry& Reg() {
    static Registry r;
    return r;
}

// The value of attribute `name` in the root tag `root`, or empty.
std::string_view Attribute(std::string_view root, std::string_view name) {
    for (std::size_t at = root.find(name); at != std::string_view::npos; at = root.find(name, at + 1)) {
        const bool startsWord = at > 0 && (root[at - 1] == ' ' || root[at - 1] == '\n' ||
                                           root[at - 1] == '\t' || root[at - 1] == '\r');
        std::size_t p = at + name.size();
        if (!startsWord || p + 1 >= root.size() || root[p] != '=') continue;
        const char quote = root[p + 1];
        if (quote != '"' && quote != '\'') continue;
        const std::size_t end = root.find(quote, p + 2);
        if (end == std::string_view::npos) return {};
        return root.substr(p + 2, end - p - 2);
    }
    return {};
}

// Reads up to `n` numbers separated by spaces or commas.
int Numbers(std::string_view text, float* out, int n) {
    const std::string s(text); // strtof wants a terminated string; a root tag's value is short
    const char* p = s.c_str();
    int count = 0;
    while (count < n) {
        while (*p == ' ' || *p == ',' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
        if (!*p) break;
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p) break;
        out[count++] = v;
        p = end;
    }
    return count;
}

} // namespace

std::uint64_t HashBytes(const void* data, std::size_t size, std::uint64_t seed) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t h = seed;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

bool ReadSvgSize(std::string_view svg, float* width, float* height) {
    const std::size_t open = svg.find("<svg");
    if (open == std::string_view::npos) return false;
    // The root must open a tag of its own, not sit inside a comment, a declaration or a tag cut
    // short: such a document has no picture, and the rasteriser (which leaks on it) refuses it.
    const std::size_t before = open == 0 ? std::string_view::npos : svg.rfind('<', open - 1);
    if (before != std::string_view::npos && svg.find('>', before) > open) return false;
    const std::size_t close = svg.find('>', open);
    if (close == std::string_view::npos) return false;
    const std::string_view root = svg.substr(open, close - open);
    float box[4];
    if (Numbers(Attribute(root, "viewBox"), box, 4) == 4) {
        *width = box[2];
        *height = box[3];
    } else if (Numbers(Attribute(root, "width"), width, 1) != 1 ||
               Numbers(Attribute(root, "height"), height, 1) != 1) {
        return false;
    }
    return *width > 0 && *height > 0;
}

int RegisterArtFile(const std::string& path) {
    Registry& r = Reg();
    {
        std::lock_guard<std::mutex> held(r.lock);
        if (auto it = r.byPath.find(path); it != r.byPath.end()) return it->second;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    auto src = std::make_unique<ArtSource>();
    src->path = path;
    auto text =
        std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!ReadSvgSize(*text, &src->width, &src->height)) return -1;
    src->contentHash = HashBytes(text->data(), text->size());
    src->svg = std::move(text);
    std::lock_guard<std::mutex> held(r.lock);
    // Another thread may have registered the same file meanwhile.
    if (auto it = r.byPath.find(path); it != r.byPath.end()) return it->second;
    r.sources.push_back(std::move(src));
    const int id = static_cast<int>(r.sources.size()) - 1;
    r.byPath.emplace(path, id);
    return id;
}

const ArtSource* Art(int id) {
    Registry& r = Reg();
    std::lock_guard<std::mutex> held(r.lock);
    if (id < 0 || static_cast<std::size_t>(id) >= r.sources.size()) return nullptr;
    return r.sources[static_cast<std::size_t>(id)].get();
}

} // namespace gt
