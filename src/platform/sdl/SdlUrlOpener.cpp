// SDL_OpenURL behind IUrlOpener, with one log line when the system refuses.
#include "platform/sdl/SdlUrlOpener.hpp"

#include "platform/Log.hpp"

#include <SDL.h>

namespace gt {

bool SdlUrlOpener::Open(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    Log("Could not open {}: {}", url, SDL_GetError());
    return false;
}

} // namespace gt
