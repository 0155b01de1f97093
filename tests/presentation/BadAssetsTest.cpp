// A bad asset never stops the game: each kind gives one log line and a safe
// stand-in. Art whose file is missing, unreadable, no file at all or holds no
// picture draws the placeholder checkerboard where it belongs; a sound clip that
// is missing or not a WAV file plays silence.
#include "platform/Assets.hpp"
#include "platform/Audio.hpp"
#include "platform/Log.hpp"
#include "platform/Placeholder.hpp"
#include "platform/Render.hpp"
#include "platform/Scene.hpp"
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/headless/RecordedAudio.hpp"
#include "platform/sdl/SdlAudio.hpp"
#include "presentation/atlas/AtlasManager.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/stat.h>

using namespace gt;
namespace fs = std::filesystem;

namespace {

struct BadAssetsTest : ::testing::Test {
    gt::test::TempDir tmp{"gemtide-bad-assets"};
    fs::path dir;
    std::string savedAssets;
    std::vector<std::string> logs;

    void SetUp() override {
        dir = tmp / "t";
        fs::remove_all(dir);
        fs::create_directories(dir / "art" / "Item");
        fs::create_directories(dir / "art" / "UI");
        fs::create_directories(dir / "Sound");
        savedAssets = AssetDir();
        SetAssetDir(dir.string());
        SetLogSink([this](LogKind, std::string_view line) { logs.emplace_back(line); });
    }
    void TearDown() override {
        SetLogSink(nullptr);
        SetAssetDir(savedAssets);
        fs::remove_all(dir);
    }
    void Write(const fs::path& relative, const std::string& text) {
        std::ofstream(dir / relative, std::ios::binary) << text;
    }
    int LinesWith(const std::string& part) const {
        int n = 0;
        for (const auto& l : logs)
            n += l.find(part) != std::string::npos;
        return n;
    }
};

// Counts the pixels of each placeholder colour in a square around the centre of the frame.
struct Checker {
    int light = 0, dark = 0;
};
Checker PlaceholderPixels(const HeadlessBackend& b, int cx, int cy, int half) {
    Checker c;
    const auto near = [](const Color& a, const Color& b) {
        return std::abs(a.r - b.r) < 0.05f && std::abs(a.g - b.g) < 0.05f && std::abs(a.b - b.b) < 0.05f;
    };
    for (int y = cy - half; y < cy + half; ++y)
        for (int x = cx - half; x < cx + half; ++x) {
            const Color p = b.PixelAt(x, y);
            c.light += near(p, PlaceholderLight);
            c.dark += near(p, PlaceholderDark);
        }
    return c;
}

} // namespace

TEST_F(BadAssetsTest, ArtThatIsMissingOrBrokenDrawsThePlaceholderWithOneLineEach) {
    const std::string good = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128">)"
                             R"(<rect width="128" height="128" fill="#00ff00"/></svg>)";
    Write("art/Item/good.svg", good);
    Write("art/Item/nosize.svg", "<svg><rect/></svg>");          // declares no size
    Write("art/Item/notsvg.svg", std::string("\x89PNG\r\n", 6)); // not an SVG at all
    // A header cut short swallows the root, and a root inside a comment is none: no picture.
    Write("art/Item/hidden.svg", R"(<?xml version="1.0" <svg viewBox="0 0 128 128"> <rect width="9")");
    Write("art/Item/comment.svg", R"(<!-- <svg viewBox="0 0 128 128"> --><rect width="9" height="9"/>)");
    ASSERT_EQ(::mkfifo((dir / "art" / "Item" / "fifo.svg").c_str(), 0644), 0);

    HeadlessBackend::Options o;
    o.width = 90;
    o.height = 160;
    HeadlessBackend backend(o);
    ASSERT_TRUE(backend.Ok());
    backend.GetRenderer()->SetClearColor({0, 0, 0, 1});
    AtlasManager atlas; // an art folder of "Fx" is missing too
    EXPECT_EQ(LinesWith("no art folder"), 1);
    EXPECT_EQ(LinesWith("nosize.svg has no readable size"), 1);
    EXPECT_EQ(LinesWith("notsvg.svg has no readable size"), 1);
    EXPECT_EQ(LinesWith("fifo.svg is not a file"), 1);
    EXPECT_EQ(LinesWith("hidden.svg has no readable size"), 1);
    EXPECT_EQ(LinesWith("comment.svg has no readable size"), 1);

    Node world("world"), canvas("canvas");
    canvas.space = Space::Canvas;
    backend.SetScene(&world, &canvas);
    Node* n = world.CreateChild("sprite");
    n->sprite = SpriteRenderer{};
    n->sprite->size = {3, 3};
    struct Case {
        const char* name;
        bool placeholder;
    };
    for (const Case c : {Case{"good", false}, Case{"gone", true}, Case{"nosize", true}, Case{"notsvg", true},
                         Case{"fifo", true}, Case{"hidden", true}, Case{"comment", true}}) {
        SCOPED_TRACE(c.name);
        n->sprite->sprite = atlas.GetSprite(eAtlasType::Item, c.name);
        ASSERT_NE(n->sprite->sprite, nullptr);
        // Two sizes: a bad asset is reported once, not once per size it is drawn at.
        for (float scale : {1.0f, 1.5f}) {
            n->localScale = {scale, scale, 1};
            backend.Step();
            const Checker seen = PlaceholderPixels(backend, 45, 80, 12);
            if (c.placeholder) {
                EXPECT_GT(seen.light, 50) << "the placeholder's light squares show";
                EXPECT_GT(seen.dark, 50) << "and its dark ones";
            } else {
                EXPECT_EQ(seen.light, 0);
                EXPECT_TRUE(backend.PixelAt(45, 80).g > 0.9f);
            }
        }
    }
    // Each bad asset was reported once, drawn at two sizes or not.
    EXPECT_EQ(LinesWith("no sprite \"gone\""), 1);
    EXPECT_EQ(LinesWith("hidden.svg"), 1);
    EXPECT_EQ(LinesWith("Could not rasterise"), 0);
}

TEST_F(BadAssetsTest, ASoundClipThatIsMissingOrNoWavPlaysSilence) {
    Write("Sound/garbage.wav", "this is not a WAV file at all");
    Write("Sound/empty.wav", "");
    Write("Sound/truncated.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16));
    fs::create_directories(dir / "Sound" / "folder.wav");               // reading one threw
    ASSERT_EQ(::mkfifo((dir / "Sound" / "fifo.wav").c_str(), 0644), 0); // opening one waited for ever
    const std::vector<std::string> clips = {"missing", "garbage", "empty", "truncated", "folder", "fifo"};

    RecordedAudio recorded;
    SdlAudio sdl;
    std::vector<Audio*> devices = {&recorded};
    if (sdl.Ok()) devices.push_back(&sdl);
    for (Audio* audio : devices) {
        for (const std::string& name : clips) {
            SCOPED_TRACE(name);
            logs.clear();
            const AudioClipId clip = audio->LoadClip(AssetPath("Sound/" + name + ".wav"));
            EXPECT_EQ(clip, Audio::kSilentClip);
            EXPECT_EQ(logs.size(), 1u);
            // Playing it is silence of no length: the source is done at once.
            const AudioSourceId s = audio->CreateSource();
            audio->SetClip(s, clip);
            audio->Play(s);
            EXPECT_EQ(audio->ClipLength(clip), 0.0);
            audio->DestroySource(s);
        }
    }
}
