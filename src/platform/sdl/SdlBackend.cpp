// SDL window backend: window, renderer, event pump and the frame loop.
#include "platform/sdl/SdlBackend.hpp"

#include "platform/Engine.hpp"
#include "platform/FixedStep.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "platform/RasterCache.hpp"
#include "platform/Render.hpp"
#include "platform/World.hpp"
#include "platform/sdl/SdlHaptics.hpp"
#include "platform/sdl/SdlInput.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace gt {

namespace {

// Drivers that draw into memory: a window on one of them is never seen.
bool IsOffScreenDriver(std::string_view name) {
    return name == "offscreen" || name == "dummy";
}

// With no display SDL quietly picks an off-screen driver; a player would wait for
// a window that never comes. Only a driver asked for by name may be one of those.
bool DisplayIsShown() {
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string_view driver = current ? current : "";
    if (!IsOffScreenDriver(driver)) return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (asked && driver == asked) {
        Log("Video driver \"{}\" (from SDL_VIDEODRIVER): nothing is shown on screen", driver);
        return true;
    }
    Log("No display: SDL found no screen to open a window on (DISPLAY and WAYLAND_DISPLAY are {}) and would "
        "draw off-screen; set DISPLAY, or use --headless to run without one",
        SDL_getenv("DISPLAY") || SDL_getenv("WAYLAND_DISPLAY") ? "set but unusable" : "not set");
    return false;
}

} // namespace

struct SdlBackend::Impl {
    bool sdlStarted = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<SdlHaptics> haptics;
    SdlInputMapper input;
    bool vsyncActive = false;
    bool quit = false;
    bool paused = false;
    bool sizeChanged = false;
    const Node* world = nullptr;
    const Node* canvas = nullptr;

    // Reads the window's point and pixel sizes into gt::Screen and the input mapper.
    void SyncScreen() {
        int pw = 0, ph = 0, ww = 0, wh = 0;
        SDL_GetRendererOutputSize(sdlRenderer, &pw, &ph);
        SDL_GetWindowSize(window, &ww, &wh);
        if (pw <= 0 || ph <= 0) return;
        Screen::Set({pw, ph, ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f});
        input.SetWindow(ww, wh, pw, ph);
    }

    void HandleWindowEvent(const SDL_WindowEvent& w) {
        switch (w.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            paused = true;
            input.ReleaseHeld();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_EXPOSED:
            paused = false;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            sizeChanged = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            input.ReleaseHeld();
            break;
        default:
            break;
        }
    }

    void Handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            quit = true;
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(e.window);
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            paused = true;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            paused = false;
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            if (haptics) haptics->HandleEvent(e);
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            sizeChanged = true;
            break;
        default:
            input.Handle(e);
            break;
        }
    }
};

SdlBackend::SdlBackend(Options options)
    : _impl(std::make_unique<Impl>()), _options(std::move(options)), _world(&World::Current()) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The mouse must not also arrive as touches (it would press twice); touches that SDL
    // turns into mouse events are dropped by the input mapper instead.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log("SDL could not start: {}", SDL_GetError());
        return;
    }
    _impl->sdlStarted = true;
    if (!DisplayIsShown()) return;
    _impl->window = SDL_CreateWindow(_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     _options.width, _options.height,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
    if (!_impl->window) {
        Log("No window: {}", SDL_GetError());
        return;
    }
    SDL_SetWindowMinimumSize(_impl->window, 180, 320);
    const Uint32 vsync = _options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    _impl->sdlRenderer = SDL_CreateRenderer(_impl->window, -1, SDL_RENDERER_ACCELERATED | vsync);
    if (!_impl->sdlRenderer) _impl->sdlRenderer = SDL_CreateRenderer(_impl->window, -1, vsync);
    if (!_impl->sdlRenderer)
        _impl->sdlRenderer = SDL_CreateRenderer(_impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!_impl->sdlRenderer) {
        Log("No renderer: {}", SDL_GetError());
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(_impl->sdlRenderer, &info);
    _impl->vsyncActive = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    Log("Renderer: {}{}", info.name ? info.name : "?", _impl->vsyncActive ? " (vsync)" : "");
    _impl->SyncScreen();
    Renderer::Options ro;
    ro.artTiming = Renderer::Options::ArtTiming::Deferred;
    ro.rasterCacheFolder = RasterCache::DefaultFolder();
    _impl->renderer = std::make_unique<Renderer>(_impl->sdlRenderer, ro);

    _prefsFolder = UserPrefsFolder();
    _impl->haptics = std::make_unique<SdlHaptics>();
}

std::string SdlBackend::UserPrefsFolder() {
    // An empty or relative XDG_DATA_HOME means "not set" (the base-directory rules),
    // but SDL would build "/Gemtide/Gemtide/" or a folder relative to wherever the
    // game was started from; the record belongs under the home folder then.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] != '/') {
        Log("XDG_DATA_HOME \"{}\" is not an absolute path; using the default data folder", xdg);
        unsetenv("XDG_DATA_HOME");
    }
    char* pref = SDL_GetPrefPath("Gemtide", "Gemtide");
    if (!pref) {
        Log("No prefs folder: {}", SDL_GetError());
        return {};
    }
    std::string folder = pref;
    SDL_free(pref);
    return folder;
}

SdlBackend::~SdlBackend() {
    _impl->haptics.reset();
    _impl->renderer.reset();
    if (_impl->sdlRenderer) SDL_DestroyRenderer(_impl->sdlRenderer);
    if (_impl->window) SDL_DestroyWindow(_impl->window);
    if (_impl->sdlStarted) SDL_Quit();
}

bool SdlBackend::Ok() const {
    return _impl->renderer != nullptr;
}
Renderer* SdlBackend::GetRenderer() const {
    return _impl->renderer.get();
}
bool SdlBackend::HasRumble() const {
    return _impl->haptics && _impl->haptics->HasDevice();
}
IHaptics* SdlBackend::Haptics() const {
    return _impl->haptics.get();
}

void SdlBackend::SetScene(const Node* worldRoot, const Node* canvasRoot) {
    _impl->world = worldRoot;
    _impl->canvas = canvasRoot;
}

void SdlBackend::Quit() {
    _impl->quit = true;
}

void SdlBackend::Run(const std::function<void()>& beforeStep, const std::function<void()>& onResize) {
    if (!Ok()) return;
    WorldScope scope(*_world);
    Impl& im = *_impl;
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    const auto counter = [freq] { return static_cast<double>(SDL_GetPerformanceCounter()) / freq; };
    const std::function<double()> clock = _options.clock ? _options.clock : counter;
    const std::function<void(double)> sleep =
        _options.sleep ? _options.sleep : [](double s) { SDL_Delay(static_cast<Uint32>(s * 1000.0)); };
    const std::function<void()> render = [&im] {
        im.renderer->DrawFrame(im.world, im.canvas);
        SDL_RenderPresent(im.sdlRenderer);
    };
    const double start = clock();
    double last = start;
    FixedStep steps;
    while (!im.quit) {
        // Events that arrived during the last frame go to the next step.
        SDL_Event e;
        while (SDL_PollEvent(&e))
            im.Handle(e);
        const double now = clock();
        if (_options.quitAfterSeconds > 0 && now - start >= _options.quitAfterSeconds) break;
        if (im.paused && !im.quit) {
            // A backgrounded game simulates nothing; the clock restarts on return so
            // the first frame back is an ordinary one, not the length of the pause.
            if (SDL_WaitEventTimeout(&e, 100)) im.Handle(e);
            last = clock();
            steps.Reset();
            continue;
        }
        if (im.sizeChanged) {
            im.sizeChanged = false;
            im.SyncScreen();
            if (onResize) onResize();
        }
        const double workStart = counter();
        const int due = steps.Advance(now - last);
        last = now;
        for (int i = 0; i < due; ++i) {
            if (beforeStep) beforeStep();
            // Drawn once per frame, inside its last step (before that step's end-of-frame waits).
            Engine::Step(*_world, static_cast<float>(steps.Step()), i + 1 == due ? render : nullptr);
            Input::BeginFrame(); // this step's edges are spent
            ++_stepsRun;
        }
        if (due > 0) ++_framesRun;
        if (due == 0 || !im.vsyncActive) {
            // Nothing due yet (a fast display) or no vsync to hold the pace: sleep
            // until the next step instead of spinning.
            const double rest = steps.UntilNextStep() - (counter() - workStart);
            if (rest > 0.001) sleep(rest);
        }
    }
}

} // namespace gt
