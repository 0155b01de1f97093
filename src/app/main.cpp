// Entry point: parses the command line and runs the window, the headless game or
// one of the record checks.
#include "app/Options.hpp"
#include "app/Runners.hpp"
#include "app/SaveStress.hpp"
#include "app/UiGallery.hpp"
#include "player/Config.hpp"

#include <iostream>
#include <string>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Every thread allocates from the one heap: the art workers, the sound and download threads
    // each kept a heap of their own, about a megabyte of the game's memory held for little use.
    mallopt(M_ARENA_MAX, 1);
#endif
    const ParseResult parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "gemtide: " << parsed.error << "\n";
        return 2;
    }
    if (parsed.options.version) {
        // The build number the start-up version check compares with the published one.
        std::cout << "gemtide " << Config::AppBundleVersion << "\n";
        return 0;
    }
    if (parsed.options.help) {
        std::cout << HelpText();
        return 0;
    }
    const Options& o = parsed.options;
    if (!o.gallery.empty()) return RunGallery(o);
    if (o.saveStress) return RunSaveStress(o, std::cout);
    if (o.checkRecord) return RunCheckRecord(std::cout);
    if (!o.replay.empty()) return RunReplay(o, std::cout);
    return o.headless ? RunHeadless(o, std::cout) : RunWindow(o);
}
