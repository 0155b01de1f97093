// SDL window backend: window, renderer, event pump and the frame loop.
#include "platform/sdl/SdlBackend.hpp"

#include "platform/Engine.hpp"
#include "platform/FixedStep.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "platform/RasterCache.hpp"
#include "platform/Render.hpp"
#include "platform/World.hpp"
#include "platform/sdl/PresentTiming.hpp"
#include "platform/sdl/SdlHaptics.hpp"
#include "platform/sdl/SdlInput.hpp"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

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
    bool vsyncAsked = false;  // the renderer says its presents wait for the display
    bool vsyncActive = false; // ...and they were measured to (or are being measured)
    PresentTiming presents{60.0};
    bool quit = false;
    bool paused = false;
    bool sizeChanged = false;
    bool focusLostPending = false; // told to the game on the next step it runs
    // The player has had the window in front once. Until then a hide or a focus
    // loss is the window system placing a new window (X11 shows, hides and shows
    // it again while mapping), not the player leaving a game.
    bool everFocused = false;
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
            focusLostPending = everFocused;
            input.ReleaseHeld();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_EXPOSED:
            paused = false;
            // What the window showed may be gone: the next frame is drawn whole.
            if (renderer) renderer->RedrawAll();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            sizeChanged = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            everFocused = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focusLostPending = everFocused;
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
            focusLostPending = true;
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
            if (renderer) renderer->RedrawAll();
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
    // A renderer's word on waiting for the display is not taken for good: the first presents are
    // timed (see Run).
    _impl->vsyncAsked = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    Log("Renderer: {}{}", info.name ? info.name : "?",
        _impl->vsyncAsked ? " (says it waits for the display; timing its presents to see)" : "");
    _impl->SyncScreen();
    Renderer::Options ro;
    ro.artTiming = Renderer::Options::ArtTiming::Deferred;
    ro.rasterCacheFolder = RasterCache::DefaultFolder();
    ro.retained = true; // a frame draws only what changed, and is presented only then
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
    // A sleep to the microsecond: SDL_Delay's whole milliseconds would wake the loop early and
    // leave it polling the event queue for the rest of the step.
    const std::function<void(double)> sleep = _options.sleep ? _options.sleep : [](double s) {
        std::this_thread::sleep_for(std::chrono::duration<double>(s));
    };
    SDL_DisplayMode mode{};
    const bool rateKnown =
        SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(im.window)), &mode) == 0 &&
        mode.refresh_rate > 0;
    im.presents = PresentTiming(rateKnown ? mode.refresh_rate : 60.0);
    FixedStep steps;
    // A cap below the step rate draws on some steps only; the game still steps at its own rate.
    const double drawInterval = _options.maxFps > 0 ? 1.0 / _options.maxFps : 0.0;
    const double ownPace = 1.0 / std::max(drawInterval, steps.Step());
    // Until the presents are measured the renderer's word is taken, so that a present that really
    // waits waits a whole refresh and is told from one that returns at once. Either way the loop
    // draws at most once a step and sleeps when no step is due.
    im.vsyncActive = im.vsyncAsked;
    if (!im.vsyncAsked)
        Log("Presents are not synchronised with the display: the game keeps its own pace of {:.0f} frames a "
            "second",
            ownPace);
    const std::function<void()> noRender; // both arms of the choice below are lvalues: nothing is copied
    const std::function<void()> render = [this, &im, &counter, ownPace] {
        // While the presents are timed every frame is presented, whole: only a present that follows
        // the last frame's shows the wait (one after a pause may happen to come just before a
        // vertical blank). A few dozen frames at the start, most of them whole anyway.
        const bool timing = im.vsyncAsked && !im.presents.Known();
        if (timing) im.renderer->RedrawAll();
        // Nothing changed since the last frame: the window still shows it, nothing to present.
        if (!im.renderer->DrawFrame(im.world, im.canvas)) return;
        const double before = counter();
        SDL_RenderPresent(im.sdlRenderer);
        ++_framesPresented;
        if (!timing) return;
        im.presents.Add(counter() - before);
        if (im.presents.Known()) {
            im.vsyncActive = im.presents.Waits();
            Log("{}", im.presents.Describe(ownPace));
        }
    };
    const double start = clock();
    double last = start;
    double nextDraw = start;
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
        int due = steps.Advance(now - last);
        last = now;
        // The first step runs at once: the first frame shows without waiting a step's time for
        // it (the game then stays one step ahead of the clock, which changes no step).
        if (_stepsRun == 0 && due == 0) due = 1;
        // Drawn once per frame, inside its last step (before that step's end-of-frame waits), unless
        // the frame rate cap says it is too early.
        const bool draw = due > 0 && now >= nextDraw - 0.001;
        if (draw) {
            ++_framesDrawn;
            // Late frames do not pile up draws for later: at most one comes early to make up.
            nextDraw = std::max(nextDraw + drawInterval, now);
        }
        for (int i = 0; i < due; ++i) {
            // A focus lost (or a window minimised) since the last step reaches the game now.
            if (im.focusLostPending) {
                im.focusLostPending = false;
                Input::LoseFocus();
            }
            if (beforeStep) beforeStep();
            Engine::Step(*_world, static_cast<float>(steps.Step()), draw && i + 1 == due ? render : noRender);
            Input::BeginFrame(); // this step's edges are spent
            ++_stepsRun;
        }
        if (due > 0) ++_framesRun;
        if (due == 0 || !im.vsyncActive) {
            // Nothing due yet (a fast display) or no vsync to hold the pace: sleep
            // until the next step instead of spinning.
            const double rest = steps.UntilNextStep() - (counter() - workStart);
            if (rest > 0.0002) sleep(rest);
        }
    }
}

} // namespace gt
