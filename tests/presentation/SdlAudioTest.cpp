// The SDL_mixer audio backend on SDL's dummy driver: clips play to their end, loops hold,
// pause resumes, channels grow with the sources, a missing clip is silence, and how long a
// PlaySound2D takes to reach the mixer.
#include "platform/sdl/SdlAudio.hpp"
#include "platform/Assets.hpp"
#include "platform/Log.hpp"
#include "presentation/TestWav.hpp"
#include "presentation/sound/SoundManager.hpp"
#include "support/TempDir.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A 440 Hz sine at 44.1 kHz. Its first sample would be sin(0) = 0, so 1 is added there: the
// latency test looks for the first sample that is not zero and would otherwise miss the true
// start.
void WriteToneWav(const fs::path& path, double seconds) {
    constexpr uint32_t rate = 44100;
    WriteMonoWav(path, rate, static_cast<uint32_t>(seconds * rate), [](uint32_t i) {
        return static_cast<int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * i / rate) + (i == 0 ? 1 : 0));
    });
}

// Polls about once a millisecond on a clock that does not jump with the system time, and returns
// as soon as the condition holds.
template <typename F> bool WaitFor(F cond, double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        if (cond()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look, since the condition may have come true during the final sleep.
    return cond();
}

class SdlAudioTest : public ::testing::Test {
protected:
    // The last argument 0 keeps a driver already chosen in the environment. It has to be set
    // before the first SdlAudio opens a device.
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 0); }
    void SetUp() override {
        _temp = std::make_unique<gt::test::TempDir>("gemtide-sdlaudio");
        _dir = _temp->Path() / "t";
        fs::create_directories(_dir / "Sound");
        fs::create_directories(_dir / "DataTable");
        // Installed before the backend is created, so anything logged while opening the device is
        // caught too.
        _oldSink = gt::SetLogSink([this](gt::LogKind, std::string_view line) { log.emplace_back(line); });
        audio = std::make_unique<gt::SdlAudio>();
        // A skip here leaves out the test body, but TearDown still runs and restores the sink.
        if (!audio->Ok()) GTEST_SKIP() << "no audio device, not even the dummy one";
    }
    void TearDown() override {
        // The backend goes first: clips can play from files in the folder deleted below.
        audio.reset();
        gt::SetLogSink(_oldSink);
        fs::remove_all(_dir);
    }
    fs::path _dir;
    std::unique_ptr<gt::test::TempDir> _temp; // a folder of this test's own
    std::unique_ptr<gt::SdlAudio> audio;
    std::vector<std::string> log;

private:
    gt::LogSink _oldSink;
};

TEST_F(SdlAudioTest, OneShotEndsLoopHoldsPauseResumes) {
    WriteToneWav(_dir / "Sound" / "tone.wav", 0.15);
    gt::AudioClipId clip = audio->LoadClip((_dir / "Sound" / "tone.wav").string());
    ASSERT_NE(clip, gt::Audio::kSilentClip);
    // The tolerance of 2 ms is about 88 frames at 44.1 kHz.
    EXPECT_NEAR(audio->ClipLength(clip), 0.15, 0.002);

    gt::AudioSourceId s = audio->CreateSource();
    audio->SetClip(s, clip);
    audio->SetVolume(s, 0.5f);
    audio->Play(s);
    EXPECT_TRUE(audio->IsPlaying(s));
    EXPECT_TRUE(WaitFor([&] { return !audio->IsPlaying(s); }, 2.0)) << "a one-shot never ended";

    audio->SetLoop(s, true);
    audio->Play(s);
    // More than twice the clip's 0.15 s, so a source that had ignored the loop flag would be
    // finished by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(audio->IsPlaying(s)) << "a loop stopped by itself";
    audio->Pause(s);
    // A paused source counts as not playing, just like a stopped one.
    EXPECT_FALSE(audio->IsPlaying(s));
    audio->Play(s);
    EXPECT_TRUE(audio->IsPlaying(s));
    audio->Stop(s);
    EXPECT_FALSE(audio->IsPlaying(s));
    // The volume set before the first Play has survived playing, looping, pausing and stopping.
    EXPECT_FLOAT_EQ(audio->Volume(s), 0.5f);
    EXPECT_TRUE(log.empty());
}

// A clip in the mixer's own format plays from its file; one in another format (stereo, another
// rate) is converted when loaded and plays for the same length.
TEST_F(SdlAudioTest, ClipsInTheMixerFormatPlayFromTheirFilesOthersAreConverted) {
    WriteToneWav(_dir / "Sound" / "mono.wav", 0.2);
    const fs::path stereo = _dir / "Sound" / "stereo.wav";
    {
        // 0.2 s of 22.05 kHz stereo: the mono writer's frames, two samples each.
        WriteMonoWav(stereo, 22050, 4410 * 2, [](uint32_t i) { return static_cast<int16_t>(i % 64 * 100); });
        // Opened for reading and writing so the samples stay and only header fields change. The
        // 8820 samples are 17640 bytes; at 88200 bytes a second that is 0.2 s, where the unpatched
        // mono header would have said 0.4 s. The enclosing block closes the file before it is
        // loaded.
        std::fstream f(stereo, std::ios::in | std::ios::out | std::ios::binary);
        const uint16_t channels = 2, blockAlign = 4;
        const uint32_t byteRate = 22050 * 4;
        // Byte 22 of the header is the channel count. Byte 28 is the byte rate, and the block size
        // follows it directly at 32, so it needs no seek of its own.
        f.seekp(22);
        f.write(reinterpret_cast<const char*>(&channels), 2);
        f.seekp(28);
        f.write(reinterpret_cast<const char*>(&byteRate), 4);
        f.write(reinterpret_cast<const char*>(&blockAlign), 2);
    }
    const gt::AudioClipId mono = audio->LoadClip((_dir / "Sound" / "mono.wav").string());
    const gt::AudioClipId other = audio->LoadClip(stereo.string());
    ASSERT_NE(mono, gt::Audio::kSilentClip);
    ASSERT_NE(other, gt::Audio::kSilentClip);
    EXPECT_TRUE(audio->PlaysFromFile(mono));
    EXPECT_FALSE(audio->PlaysFromFile(other));
    EXPECT_NEAR(audio->ClipLength(mono), 0.2, 0.002);
    EXPECT_NEAR(audio->ClipLength(other), 0.2, 0.002);
    // Both clips go through the same calls, so a caller need not know which way a clip was loaded.
    for (gt::AudioClipId clip : {mono, other}) {
        gt::AudioSourceId s = audio->CreateSource();
        audio->SetClip(s, clip);
        audio->Play(s);
        EXPECT_TRUE(audio->IsPlaying(s));
        EXPECT_TRUE(WaitFor([&] { return !audio->IsPlaying(s); }, 2.0)) << "clip " << clip << " never ended";
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(SdlAudioTest, MissingClipIsOneLogLineAndPlaysSilence) {
    gt::AudioClipId clip = audio->LoadClip((_dir / "Sound" / "nope.wav").string());
    EXPECT_EQ(clip, gt::Audio::kSilentClip);
    EXPECT_EQ(log.size(), 1u);
    gt::AudioSourceId s = audio->CreateSource();
    audio->SetClip(s, clip);
    audio->SetLoop(s, true);
    audio->Play(s);
    EXPECT_TRUE(audio->IsPlaying(s)); // looping silence is still "playing"
    // Loop is cleared and the source stopped before the next Play, so that it starts afresh as a
    // one-shot and has an end to wait for.
    audio->SetLoop(s, false);
    audio->Stop(s);
    audio->Play(s);
    EXPECT_TRUE(WaitFor([&] { return !audio->IsPlaying(s); }, 1.0));
}

TEST_F(SdlAudioTest, ChannelsGrowWithTheSources) {
    WriteToneWav(_dir / "Sound" / "tone.wav", 0.5);
    gt::AudioClipId clip = audio->LoadClip((_dir / "Sound" / "tone.wav").string());
    std::vector<gt::AudioSourceId> sources;
    for (int i = 0; i < 40; ++i)
        sources.push_back(audio->CreateSource());
    // With -1 the call changes nothing and returns the current number of channels.
    EXPECT_GE(Mix_AllocateChannels(-1), 40);
    for (auto s : sources) {
        audio->SetClip(s, clip);
        audio->Play(s);
    }
    // -1 counts over all channels. The clip lasts 0.5 s, long enough for the first source to be
    // still sounding when the last one starts.
    EXPECT_EQ(Mix_Playing(-1), 40);
    audio->DestroySource(sources[5]);
    EXPECT_EQ(audio->CreateSource(), sources[5]); // a freed channel is used again
}

// How long PlaySound2D takes to reach the mixer: from the call to the end of the first mixing
// pass whose output holds the clip's samples. The dummy driver mixes on the same schedule a
// real device would (one buffer at a time); a real device adds its own output delay on top.
std::atomic<int64_t> gFirstSoundNs{0};
// Called by SDL_mixer on its audio thread after each mixing pass, which is why the time is kept in
// an atomic.
void PostMix(void*, Uint8* stream, int len) {
    // Zero means nothing heard yet. Once a time is stored, later passes leave it alone until the
    // test resets it.
    if (gFirstSoundNs.load() != 0) return;
    // Reads the output as signed 16-bit samples; len is in bytes, hence the len / 2 below.
    const auto* s = reinterpret_cast<const int16_t*>(stream);
    for (int i = 0; i < len / 2; ++i)
        if (s[i] != 0) {
            gFirstSoundNs = Clock::now().time_since_epoch().count();
            return;
        }
}

TEST_F(SdlAudioTest, LatencyFromPlaySound2DToTheMixer) {
    std::ofstream(_dir / "DataTable" / "SoundTable.csv") << "name,volume,loop\nButton,1,False\n";
    WriteToneWav(_dir / "Sound" / "Button.wav", 0.2);
    const std::string savedDir = gt::AssetDir();
    // The sound manager is created after this, so it finds the table and the clip written above.
    gt::SetAssetDir(_dir.string());
    {
        SoundManager sm(*audio);
        ASSERT_FALSE(sm.IsDuplicate());
        Mix_SetPostMix(PostMix, nullptr);
        std::vector<double> ms;
        for (int trial = 0; trial < 20; ++trial) {
            // Reset before the clock is read and the sound started, so a time from the previous
            // trial cannot end the wait at once.
            gFirstSoundNs = 0;
            const auto t0 = Clock::now();
            sm.PlaySound2D(eSoundName::Button, false);
            ASSERT_TRUE(WaitFor([] { return gFirstSoundNs.load() != 0; }, 1.0))
                << "the clip never reached the mixer";
            ms.push_back(static_cast<double>(gFirstSoundNs.load() - t0.time_since_epoch().count()) / 1e6);
            // The old sound has to be gone from the output before the next trial, or its tail
            // would be taken for the new one.
            sm.StopFXSoundAll();
            // Pauses of 30, 37, 44, 51 and 58 ms make the calls fall at different points of the
            // mixer's buffer cycle, about 23 ms for 1024 frames at 44.1 kHz.
            std::this_thread::sleep_for(std::chrono::milliseconds(30 + 7 * (trial % 5)));
        }
        Mix_SetPostMix(nullptr, nullptr);
        // Sorted so that the front is the fastest play, the back the slowest and the middle
        // element stands for the median.
        std::sort(ms.begin(), ms.end());
        std::printf("[ latency ] PlaySound2D -> mixer (dummy driver, 1024-frame buffer): min %.2f ms, median "
                    "%.2f ms, "
                    "max %.2f ms over %zu plays\n",
                    ms.front(), ms[ms.size() / 2], ms.back(), ms.size());
        RecordProperty("latency_median_ms", std::to_string(ms[ms.size() / 2]));
        // The slowest play is judged, not the median; ten buffers are about 232 ms.
        EXPECT_LT(ms.back(), 250.0) << "the clip reached the mixer ten buffers late";
    }
    gt::SetAssetDir(savedDir);
}

} // namespace
