// The window backend without a display: it says so and opens nothing, instead of
// running a game nobody can see on SDL's off-screen driver; a driver asked for
// by name (as the tests do) is used, with a line saying nothing is shown.
#include "platform/sdl/SdlBackend.hpp"
#include "platform/Log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct ScopedEnv {
    std::string name;
    std::optional<std::string> old;
    ScopedEnv(std::string n, const char* value) : name(std::move(n)) {
        if (const char* v = std::getenv(name.c_str())) old = v;
        value ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str());
    }
    ~ScopedEnv() { old ? setenv(name.c_str(), old->c_str(), 1) : unsetenv(name.c_str()); }
};

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        gt::SetLogSink([this](gt::LogKind, std::string_view l) { lines.emplace_back(l); });
    }
    ~LogCapture() { gt::SetLogSink(nullptr); }
    bool Has(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST(SdlBackend, WithoutADisplayItSaysSoAndOpensNoWindow) {
    if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "this machine has a display; the test needs one without";
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    LogCapture log;
    gt::SdlBackend backend({});
    EXPECT_FALSE(backend.Ok());
    EXPECT_TRUE(log.Has("No display")) << (log.lines.empty() ? "" : log.lines.back());
}

TEST(SdlBackend, AnOffScreenDriverAskedForByNameIsUsedAndSaidSo) {
    ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
    LogCapture log;
    gt::SdlBackend backend({});
    EXPECT_TRUE(backend.Ok());
    EXPECT_TRUE(log.Has("Video driver \"dummy\" (from SDL_VIDEODRIVER): nothing is shown"))
        << log.lines.size();
}

} // namespace

namespace {

// An empty XDG_DATA_HOME counts as unset: the record goes under the home folder,
// never into "/Gemtide" at the root or a folder relative to where the game started.
TEST(SdlBackend, ARelativeOrEmptyDataHomeFallsBackToTheHomeFolder) {
    // SDL makes the folder: a home of the test's own.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("gemtide-sdl-home-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    ScopedEnv homeEnv("HOME", home.c_str());
    const std::string expected = home.string() + "/.local/share/Gemtide/Gemtide/";
    for (const char* xdg : {"", "relative/data"}) {
        SCOPED_TRACE(xdg);
        ScopedEnv env("XDG_DATA_HOME", xdg);
        LogCapture log;
        EXPECT_EQ(gt::SdlBackend::UserPrefsFolder(), expected);
        EXPECT_TRUE(log.Has("is not an absolute path"));
    }
    std::filesystem::remove_all(home);
}

} // namespace
