// Rasterises SVG art into PNG files at a fixed size, with SDL_image's own SVG
// reader: the build turns the catalogue icons we draw into the pictures the
// storage serves.
//
//   gemtide-svg2png <pixels> <output folder> <file.svg>...
// writes <output folder>/<name>.png for each <name>.svg.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <pixels> <output folder> <file.svg>...\n", argv[0]);
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 1 || size > 4096) {
        std::fprintf(stderr, "gemtide-svg2png: bad size %s\n", argv[1]);
        return 2;
    }
    const std::filesystem::path out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    int failures = 0;
    for (int i = 3; i < argc; ++i) {
        const std::filesystem::path in = argv[i];
        SDL_RWops* rw = SDL_RWFromFile(in.c_str(), "rb");
        SDL_Surface* picture = rw ? IMG_LoadSizedSVG_RW(rw, size, size) : nullptr;
        if (rw) SDL_RWclose(rw);
        if (!picture) {
            std::fprintf(stderr, "gemtide-svg2png: cannot read %s: %s\n", in.c_str(), IMG_GetError());
            ++failures;
            continue;
        }
        const std::filesystem::path target = out / (in.stem().string() + ".png");
        if (IMG_SavePNG(picture, target.c_str()) != 0) {
            std::fprintf(stderr, "gemtide-svg2png: cannot write %s: %s\n", target.c_str(), IMG_GetError());
            ++failures;
        }
        SDL_FreeSurface(picture);
    }
    return failures == 0 ? 0 : 1;
}
