// The headless backend as a frame driver: the fixed step, scripted input
// reaching gt::Input on the right frames, script text, recorded haptics, the
// throw-away prefs folder and screenshots that report a failed disk.
#include "platform/headless/HeadlessBackend.hpp"
#include "platform/Behaviour.hpp"
#include "platform/Frame.hpp"
#include "platform/Haptics.hpp"
#include "platform/Input.hpp"
#include "platform/Log.hpp"
#include "support/FaultyFileSystem.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace gt;

namespace {

// Records what a per-frame update sees of the pointer and keys.
struct InputProbe : Behaviour {
    struct Seen {
        std::uint64_t frame;
        bool down, up, held;
        Vector2 pos;
        bool keyN, keyBack;
    };
    std::vector<Seen> seen;
    // The test sets this before the first Step, because Update uses it without a null check.
    const HeadlessBackend* backend = nullptr;
    void Update() override {
        // One row is added per update, so with one Step per frame the index into seen is also the
        // frame number, and a test can read seen[2] for frame 2.
        seen.push_back({backend->FrameIndex(), Input::PointerDown(), Input::PointerUp(), Input::PointerHeld(),
                        Input::PointerPosition(), Input::KeyDown(Key::N), Input::KeyDown(Key::Back)});
    }
};

TEST(HeadlessBackend, ScriptedEventsReachInputOnTheirFrames) {
    HeadlessBackend backend;
    InputScript script;
    // Frame 5 gets both this release and the key below, so two events of different kinds must
    // arrive in the same frame.
    script.Press(2, {100, 200}).Move(3, {150, 200}).KeyPress(4, Key::N).Release(5, {180, 210});
    script.KeyPress(5, Key::Back);
    backend.SetScript(script);
    InputProbe probe;
    probe.backend = &backend;
    // Seven steps run frames 0 to 6, which leaves quiet frames before the first event and one
    // after the last, where the edges must have gone again.
    for (int i = 0; i < 7; ++i)
        backend.Step({}, HeadlessBackend::Draw::No);

    ASSERT_EQ(probe.seen.size(), 7u);
    const auto& s = probe.seen;
    EXPECT_FALSE(s[1].down || s[1].held);
    EXPECT_TRUE(s[2].down && s[2].held);
    EXPECT_EQ(s[2].pos, (Vector2{100, 200}));
    EXPECT_FALSE(s[3].down); // an edge lasts one frame
    EXPECT_TRUE(s[3].held);
    EXPECT_EQ(s[3].pos, (Vector2{150, 200}));
    EXPECT_TRUE(s[4].keyN && s[4].held);
    EXPECT_FALSE(s[5].keyN);
    // In the release frame the up edge is set and held is already false. The position is the
    // release's own, not the one of the last move at (150, 200).
    EXPECT_TRUE(s[5].up && !s[5].held && s[5].keyBack);
    EXPECT_EQ(s[5].pos, (Vector2{180, 210}));
    EXPECT_FALSE(s[6].up || s[6].keyBack);
}

TEST(HeadlessBackend, DragMovesInAStraightLineAndReleasesAtTheEnd) {
    InputScript script;
    // Four frames from frame 10 give a press at 10, moves at 11 to 13 and the release at 14, five
    // events in all. The move at frame 12 is two quarters of the way, so it sits at (50, 25).
    script.Drag(10, {0, 0}, {100, 50}, 4);
    const auto& e = script.Events();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e.front().kind, InputScript::Kind::Press);
    EXPECT_EQ(e[2].kind, InputScript::Kind::Move);
    EXPECT_EQ(e[2].frame, 12u);
    EXPECT_EQ(e[2].pos, (Vector2{50, 25}));
    EXPECT_EQ(e.back().kind, InputScript::Kind::Release);
    EXPECT_EQ(e.back().frame, 14u);
    EXPECT_EQ(script.LastFrame(), 14u);
}

TEST(HeadlessBackend, BeforeStepRunsAfterScriptedInputAndBeforeTheFrame) {
    HeadlessBackend backend;
    backend.SetScript(InputScript().Press(0, {5, 6}));
    // Starts false, so a callback that is never called fails the test too.
    bool sawPress = false;
    std::uint64_t frameCountSeen = 99;
    // The frame count is static and does not belong to this backend, so the checks compare with a
    // value read beforehand and not with zero.
    const std::uint64_t before = Frame::Count();
    backend.Step([&] {
        sawPress = Input::PointerDown();
        frameCountSeen = Frame::Count();
    });
    EXPECT_TRUE(sawPress);
    EXPECT_EQ(frameCountSeen, before); // the engine's frame has not begun yet
    EXPECT_EQ(Frame::Count(), before + 1);
}

TEST(HeadlessBackend, StepsAFixedFrameTime) {
    HeadlessBackend::Options o;
    o.width = 32;
    o.height = 32;
    o.step = 1.0f / 30.0f;
    HeadlessBackend backend(o);
    // Time is measured as a difference for the same reason: 30 steps of 1/30 s must add 1 s, give
    // or take rounding, whatever the clock showed before.
    const double t0 = Frame::Time();
    for (int i = 0; i < 30; ++i)
        backend.Step();
    EXPECT_FLOAT_EQ(Frame::DeltaTime(), 1.0f / 30.0f);
    EXPECT_NEAR(Frame::Time() - t0, 1.0, 1e-5);
    EXPECT_EQ(backend.FrameIndex(), 30u);
    EXPECT_EQ(Screen::Width(), 32);
}

TEST(HeadlessBackend, RestoresTheScreenItReplaced) {
    const int w = Screen::Width(), h = Screen::Height();
    {
        // The inner scope ends the backend's life before the last two checks, since its destructor
        // is what puts the old size back.
        HeadlessBackend::Options o;
        o.width = 100;
        o.height = 50;
        HeadlessBackend backend(o);
        EXPECT_EQ(Screen::Width(), 100);
        EXPECT_EQ(Screen::Height(), 50);
    }
    EXPECT_EQ(Screen::Width(), w);
    EXPECT_EQ(Screen::Height(), h);
}

TEST(HeadlessBackend, RecordsVibrations) {
    HeadlessBackend backend;
    IHaptics& device = backend.Haptics();
    EXPECT_TRUE(device.HasDevice());
    device.Rumble(40);
    device.Rumble(120);
    device.Stop();
    device.Rumble(-5); // a stop, too
    // A stop is recorded as 0, and so is a negative length: Rumble(-5) adds 0, not -5.
    EXPECT_EQ(backend.Rumbles(), (std::vector<long>{40, 120, 0, 0}));
}

TEST(HeadlessBackend, TemporaryPrefsFolderIsFreshAndRemovedAfterwards) {
    std::string folder;
    {
        HeadlessBackend memory;
        // Without the option there is no folder at all, and an empty string says so.
        EXPECT_TRUE(memory.PrefsFolder().empty());
        HeadlessBackend::Options o;
        o.tempPrefsFolder = true;
        HeadlessBackend backend(o);
        folder = backend.PrefsFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_TRUE(std::filesystem::is_directory(folder));
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        // The name is appended without a separator, so the record lands inside the folder only if
        // PrefsFolder() ends in one. With a file in it, the folder can go only if its contents are
        // removed as well.
        std::FILE* f = std::fopen((folder + "record.json").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(InputScript, ParsesEventsAndRejectsBadLines) {
    std::string error;
    // Comment and blank lines yield no event, and leading spaces and a carriage return at the end
    // are accepted, so six lines give four events.
    const auto script = InputScript::Parse("# a tap and a key\n"
                                           "3 press 10 20\n"
                                           "\n"
                                           "4 move 12.5 20\n"
                                           "  5 release 14 21\r\n"
                                           "9 key space\n",
                                           &error);
    ASSERT_TRUE(script) << error;
    const auto& e = script->Events();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].frame, 3u);
    EXPECT_EQ(e[1].pos, (Vector2{12.5f, 20}));
    EXPECT_EQ(e[2].kind, InputScript::Kind::Release);
    EXPECT_EQ(e[3].key, Key::Space);

    // Line numbers in messages count from 1, and one bad line rejects the whole script even after
    // a good one. The coordinates nan and inf are refused although common number parsers read
    // them, and so is 1e30, which is finite but far too large.
    const struct {
        const char* text;
        const char* fragment;
    } bad[] = {
        {"x press 1 2", "line 1: the frame number"},
        {"1 press 1", "press needs x and y"},
        {"1 press 1 y", "press needs x and y"},
        {"1 move 1 2\n2 tap 1 2", "line 2: unknown event 'tap'"},
        {"1 key q", "unknown key 'q'"},
        {"-1 press 1 2", "the frame number"},
        {"1 press nan 2", "press needs x and y"},
        {"1 move 1 inf", "move needs x and y"},
        {"1 release 1e30 2", "release needs x and y"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.text);
        std::string why;
        EXPECT_FALSE(InputScript::Parse(b.text, &why));
        // Only a fragment is looked for, so the rest of the message may change freely.
        EXPECT_NE(why.find(b.fragment), std::string::npos) << why;
    }
}

// A script written last frame first used to take minutes to read (one insertion per line).
TEST(InputScript, AScriptInAnyOrderReadsInFrameOrderQuickly) {
    // The worst order for a sorted insert: frame 99999 comes first and frame 0 last, with a press
    // and a release for each, 200000 lines in all.
    std::string text;
    const int frames = 100000;
    for (int f = frames - 1; f >= 0; --f)
        text += std::to_string(f) + " press 1 2\n" + std::to_string(f) + " release 3 4\n";
    // Processor time of this thread, so a busy machine does not make the figure.
    const auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    const double start = cpu();
    const auto script = InputScript::Parse(text);
    const double seconds = cpu() - start;
    ASSERT_TRUE(script);
    EXPECT_LT(seconds, 1.0);
    std::printf("%d lines in descending frame order read in %.1f ms\n", 2 * frames, seconds * 1000);
    const auto& e = script->Events();
    ASSERT_EQ(e.size(), 2u * frames);
    for (std::size_t i = 0; i < e.size(); ++i) {
        // Entries 2k and 2k+1 belong to frame k: i = 7 is frame 3 and, being odd, its release.
        // ASSERT ends the test at the first mismatch, where EXPECT could print thousands.
        ASSERT_EQ(e[i].frame, i / 2);
        // Within a frame the lines keep the order they were written in.
        ASSERT_EQ(e[i].kind, i % 2 ? InputScript::Kind::Release : InputScript::Kind::Press);
    }
}

// Collects log lines while it lives. The sink holds this object's address, so it must not be
// copied or moved. The destructor clears the sink and does not bring back an earlier one, so
// captures must not be nested.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        SetLogSink([this](LogKind, std::string_view l) { lines.emplace_back(l); });
    }
    ~LogCapture() { SetLogSink(nullptr); }
};

// Sets an environment variable for one scope.
struct ScopedEnv {
    std::string name;
    // Empty means the variable was not set, which differs from set to an empty string; the
    // destructor then unsets it again.
    std::optional<std::string> old;
    ScopedEnv(std::string n, const char* value) : name(std::move(n)) {
        // Uses the member, since n has been moved from. The old value is copied before setenv,
        // which may invalidate the pointer that getenv returned.
        if (const char* v = std::getenv(name.c_str())) old = v;
        value ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str());
    }
    ~ScopedEnv() { old ? setenv(name.c_str(), old->c_str(), 1) : unsetenv(name.c_str()); }
};

TEST(HeadlessBackend, ATemporaryPrefsFolderThatCannotBeMadeIsAnErrorNotAnAbort) {
    // Built while TMPDIR still has its real value; the process id keeps parallel runs apart.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("gemtide-not-a-folder-" + std::to_string(::getpid())))
            .string();
    // The temporary stream closes at the end of the statement, so the file exists before the loop.
    // As a TMPDIR it is a path that exists but cannot hold a folder.
    std::ofstream(file) << "x";
    for (const char* tmp : {"/nonexistent/gemtide", file.c_str()}) {
        SCOPED_TRACE(tmp);
        ScopedEnv env("TMPDIR", tmp);
        // Declared before the backend, because the message is logged during its construction. The
        // variable is restored last, after the backend has gone.
        LogCapture log;
        HeadlessBackend::Options o;
        o.tempPrefsFolder = true;
        HeadlessBackend backend(o); // threw std::filesystem_error before
        EXPECT_FALSE(backend.Ok());
        EXPECT_TRUE(backend.PrefsFolder().empty());
        // ASSERT, since the next line reads the first entry.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find(std::string("TMPDIR=") + tmp), std::string::npos) << log.lines[0];
    }
    std::filesystem::remove(file);
}

TEST(HeadlessBackend, AScreenshotTheDiskCannotTakeIsReportedAndLeavesNothing) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("gemtide-shot-faults-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left, which would break the
    // checks for an empty folder.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "shot.png").string();
    HeadlessBackend backend;
    backend.Step();
    using gt::test::FsStep;
    const std::vector<gt::test::FaultyFileSystem::Fault> faults = {
        {FsStep::OpenFile, 1, ENOSPC}, {FsStep::Write, 1, ENOSPC}, {FsStep::Write, 1, ENOSPC, true},
        {FsStep::Fsync, 1, EIO},       {FsStep::Rename, 1, EIO},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(gt::test::FsStepName(f.step));
        // A new one for each fault, so that its call counts start afresh and no earlier fault
        // remains active.
        gt::test::FaultyFileSystem full;
        full.Inject(f);
        LogCapture log;
        EXPECT_FALSE(backend.SavePng(path, full));
        // Shows that the save really reached the failing step; without this, a save refused for
        // another reason would pass as well.
        EXPECT_TRUE(full.Struck());
        EXPECT_EQ(log.lines.size(), 1u);
        // Neither the picture nor a temporary file may remain.
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
    // The same backend then saves to the real disk, so the failed attempts have not spoilt its
    // frame.
    ASSERT_TRUE(backend.SavePng(path));
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // The PNG signature starts with a byte that is not text; the letters are bytes 1 to 3.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::filesystem::remove_all(dir);
}

} // namespace
