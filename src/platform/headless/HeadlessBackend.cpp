// Headless backend: software rendering into an RGBA surface, fixed-step frames.
#include "platform/headless/HeadlessBackend.hpp"

#include "platform/Engine.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "platform/RasterCache.hpp"
#include "platform/Render.hpp"
#include "platform/World.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace gt {

struct HeadlessBackend::Impl {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdlRenderer = nullptr;
    std::unique_ptr<Renderer> renderer;
};

HeadlessBackend::HeadlessBackend() : HeadlessBackend(Options{}) {}

HeadlessBackend::HeadlessBackend(Options options) : _impl(std::make_unique<Impl>()), _options(options) {
    _world = &World::Current();
    _savedScreen = Screen::Get();
    Screen::Set({_options.width, _options.height, 1.0f});
    Input::Reset(); // a pointer left held by an earlier run must not block this one

    if (_options.drawing) {
        _impl->surface =
            SDL_CreateRGBSurfaceWithFormat(0, _options.width, _options.height, 32, SDL_PIXELFORMAT_RGBA32);
        if (_impl->surface) _impl->sdlRenderer = SDL_CreateSoftwareRenderer(_impl->surface);
        if (_impl->sdlRenderer) {
            // Off-screen frames wait for their art at its exact size, so they never depend on timing.
            Renderer::Options ro;
            ro.artTiming = Renderer::Options::ArtTiming::Immediate;
            ro.rasterCacheFolder = RasterCache::DefaultFolder();
            ro.retained = _options.retained;
            _impl->renderer = std::make_unique<Renderer>(_impl->sdlRenderer, ro);
        } else
            Log("Headless renderer unavailable: {}", SDL_GetError());
    }

    if (_options.tempPrefsFolder) {
        // A TMPDIR that is missing or not a folder is an error to report, not a reason to abort.
        std::error_code ec;
        const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
        std::string pattern = ec ? std::string() : (tmp / "gemtide-headless-XXXXXX").string();
        if (!ec && mkdtemp(pattern.data())) {
            _prefsFolder = pattern + "/";
        } else {
            const char* env = std::getenv("TMPDIR");
            Log("No temporary folder for the record: {} ({})",
                env ? fmt::format("TMPDIR={} is not a usable folder", env) : std::string("none usable"),
                ec ? ec.message() : std::string(std::strerror(errno)));
            _prefsFailed = true;
        }
    }
}

HeadlessBackend::~HeadlessBackend() {
    WorldScope scope(*_world);
    _impl->renderer.reset();
    if (_impl->sdlRenderer) SDL_DestroyRenderer(_impl->sdlRenderer);
    if (_impl->surface) SDL_FreeSurface(_impl->surface);
    if (!_prefsFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(_prefsFolder, ec);
    }
    Screen::Set(_savedScreen);
    // SDL keeps its error text in thread-local storage that only SDL_Quit frees;
    // this backend never starts SDL, so it releases that storage itself.
    SDL_TLSCleanup();
}

bool HeadlessBackend::Ok() const {
    return (!_options.drawing || _impl->renderer != nullptr) && !_prefsFailed;
}
bool HeadlessBackend::Draws() const {
    return _impl->renderer != nullptr;
}
Renderer* HeadlessBackend::GetRenderer() const {
    return _impl->renderer.get();
}

void HeadlessBackend::SetScene(const Node* worldRoot, const Node* canvasRoot) {
    _worldRoot = worldRoot;
    _canvasRoot = canvasRoot;
}

void HeadlessBackend::SetScript(InputScript script) {
    _script = std::move(script);
}
const InputScript& HeadlessBackend::Script() const {
    return _script;
}

void HeadlessBackend::Step(const std::function<void()>& beforeStep, Draw draw) {
    WorldScope scope(*_world);
    Input::BeginFrame();
    _script.Apply(_frame);
    if (beforeStep) beforeStep();
    if (draw == Draw::Yes && _impl->renderer) {
        Engine::Step(*_world, _options.step, [this] {
            _impl->renderer->DrawFrame(_worldRoot, _canvasRoot);
            SDL_RenderFlush(_impl->sdlRenderer);
        });
    } else {
        Engine::Step(*_world, _options.step);
    }
    ++_frame;
}

namespace {

// An SDL stream that appends everything written to it to a byte string.
size_t AppendToString(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* out = static_cast<std::string*>(rw->hidden.unknown.data1);
    out->append(static_cast<const char*>(data), size * count);
    return count;
}

} // namespace

bool HeadlessBackend::SavePng(const std::string& path, FileSystem& fs) const {
    if (!_impl->surface) return false;
    // Encoded in memory first, so that every failure of the disk is seen by our own writer.
    std::string png;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return false;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->write = AppendToString;
    rw->hidden.unknown.data1 = &png;
    const int rc = IMG_SavePNG_RW(_impl->surface, rw, 0);
    SDL_FreeRW(rw);
    if (rc != 0 || png.empty()) {
        Log("Could not encode {}: {}", path, IMG_GetError());
        return false;
    }
    std::string error;
    if (!WriteFileAtomically(fs, path, png, &error)) {
        Log("Could not write {}: {}", path, error);
        return false;
    }
    return true;
}

Color HeadlessBackend::PixelAt(int x, int y) const {
    SDL_Surface* s = _impl->surface;
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return {0, 0, 0, 0};
    const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    const Uint32 px = *reinterpret_cast<const Uint32*>(row + static_cast<std::ptrdiff_t>(x) * 4);
    Uint8 r, g, b, a;
    SDL_GetRGBA(px, s->format, &r, &g, &b, &a);
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

} // namespace gt
