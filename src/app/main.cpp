// Entry point: parses the command line and runs the window or the headless game.
#include "app/Options.hpp"
#include "app/Runners.hpp"
#include "app/UiGallery.hpp"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const ParseResult parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::cerr << "gemtide: " << parsed.error << "\n";
        return 2;
    }
    if (parsed.options.help) {
        std::cout << HelpText();
        return 0;
    }
    if (!parsed.options.gallery.empty()) return RunGallery(parsed.options);
    return parsed.options.headless ? RunHeadless(parsed.options, std::cout) : RunWindow(parsed.options);
}
