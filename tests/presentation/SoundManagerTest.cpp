// The sound manager on the headless audio backend: mute flags, the growing source pool, release
// of finished one-shots, stops, fades, the blitz music switch, pause and bad table data.
// Each test builds its own small asset folder with a table and silent WAV clips of known length.
#include "presentation/sound/SoundManager.hpp"
#include "platform/Assets.hpp"
#include "platform/Engine.hpp"
#include "platform/Frame.hpp"
#include "platform/Log.hpp"
#include "platform/Prefs.hpp"
#include "platform/Tween.hpp"
#include "platform/headless/RecordedAudio.hpp"
#include "player/Data.hpp"
#include "presentation/TestWav.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;
using Kind = gt::RecordedAudio::EventKind;
// Drives a SoundManager on the recording audio backend and reads the outcome from three places:
// the manager's lists of playing effects and music, its pool count, and the backend's event log
// and source state. The fixture writes the assets, loads Data from them and builds the manager
// last, and TearDown undoes this in reverse. A test then plays or stops sounds by name and steps
// the engine in frames of kStep, since releases and fades only advance with frames. The mute flags
// are set through Data, and the manager reacts to them.
constexpr float kStep = 1.0f / 60.0f;

// The length becomes a sample count at 8000 a second, so 0.25 s is 2000 samples. The clip's length
// is what matters to the tests, not its content.
void WriteSilentWav(const fs::path& path, double seconds) {
    WriteMonoWav(path, 8000, static_cast<uint32_t>(seconds * 8000), [](uint32_t) { return int16_t{0}; });
}

// Clip lengths the tests rely on; the table adds a looping effect (Stripes_bonus) to test loops.
const char* kTable = "name|eSoundName,volume|float,loop|bool\n"
                     "Game_map_music,0.5,True\n"
                     "Game_music,0.5,True\n"
                     "Game_music_2,0.5,True\n"
                     "Game_music_2_blitz,0.6,True\n"
                     "Button,0.7,False\n"
                     "Drop,1,False\n"
                     "Stripes_bonus,0.8,True\n"
                     "Explosion,0.9,False\n";

// Holds the whole setup, so a derived fixture only has to pass another table to Build.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Build(kTable, true); }

    // The order matters: the files must exist before the asset folder is switched, and the log
    // sink must be in place before Data loads, or problems in the table would be missed by the
    // tests that count log lines.
    void Build(const std::string& table, bool writeClips) {
        // Process-wide setting, kept so that TearDown can put it back for other tests.
        _savedDir = gt::AssetDir();
        _temp = std::make_unique<gt::test::TempDir>("gemtide-sound");
        _dir = _temp->Path() / "t";
        fs::remove_all(_dir);
        fs::create_directories(_dir / "DataTable");
        fs::create_directories(_dir / "Sound");
        // The stream is a temporary, so the file is closed and flushed at the end of this
        // statement, before anything reads it.
        std::ofstream(_dir / "DataTable" / "SoundTable.csv", std::ios::binary) << table;
        // Without clips the table still loads, which lets a test see how a missing clip is
        // reported.
        if (writeClips) {
            for (const char* music : {"Game_map_music", "Game_music", "Game_music_2", "Game_music_2_blitz"})
                WriteSilentWav(_dir / "Sound" / (std::string(music) + ".wav"), 2.0);
            WriteSilentWav(_dir / "Sound" / "Button.wav", 0.1);
            WriteSilentWav(_dir / "Sound" / "Drop.wav", 0.25);
            WriteSilentWav(_dir / "Sound" / "Stripes_bonus.wav", 0.2);
            WriteSilentWav(_dir / "Sound" / "Explosion.wav", 0.3);
        }
        gt::SetAssetDir(_dir.string());
        gt::Frame::Reset();
        // The line is copied into a string because the view need not outlive the call. The sink
        // captures this fixture, so it must be replaced before the fixture goes away.
        _oldSink = gt::SetLogSink([this](gt::LogKind, std::string_view line) { log.emplace_back(line); });
        data = std::make_unique<Data>(prefs);
        data->LoadGameData();
        audio = std::make_unique<gt::RecordedAudio>();
        sm = std::make_unique<SoundManager>(*audio);
    }

    // The manager goes before the backend it was built on. The old sink comes back only after all
    // three objects are gone, so lines they log while being destroyed still reach a live log.
    void TearDown() override {
        sm.reset();
        audio.reset();
        data.reset();
        gt::SetLogSink(_oldSink);
        gt::SetAssetDir(_savedDir);
        fs::remove_all(_dir);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            gt::Engine::Step(kStep);
    }
    // Adding a half rounds to the nearest frame. kStep as a float is slightly over 1/60, so 0.2 s
    // divides to just under 12 and would be cut to 11 frames without it.
    void StepSeconds(double s) { Step(static_cast<int>(s / kStep + 0.5)); }

    // Keeps the order of the list, so a comparison checks order and duplicates as well as content.
    std::vector<std::string> Names(const std::list<PlayingAudio>& list) const {
        std::vector<std::string> out;
        for (const PlayingAudio& p : list)
            out.emplace_back(SoundNameText(p.Name));
        return out;
    }
    // Counts from the start of the test or from the last ClearEvents, whichever is later.
    int Count(Kind kind) const {
        int n = 0;
        for (const auto& e : audio->Events())
            n += e.kind == kind ? 1 : 0;
        return n;
    }

    // Data is built on these preferences, so they are declared first and destroyed after it.
    gt::MemoryPrefs prefs;
    std::unique_ptr<Data> data;
    std::unique_ptr<gt::RecordedAudio> audio;
    std::unique_ptr<SoundManager> sm;
    std::vector<std::string> log;

private:
    fs::path _dir;
    std::unique_ptr<gt::test::TempDir> _temp; // a folder of this test's own
    std::string _savedDir;
    gt::LogSink _oldSink;
};

TEST_F(SoundManagerTest, StartsWithThirtySourcesAndTheTable) {
    EXPECT_EQ(SoundManager::Inst, sm.get());
    EXPECT_EQ(sm->SourceCount(), 30u);
    EXPECT_EQ(sm->PoolCount(), 30u);
    ASSERT_NE(sm->Find(eSoundName::Button), nullptr);
    EXPECT_FLOAT_EQ(sm->Find(eSoundName::Button)->Volume, 0.7f);
    EXPECT_FALSE(sm->Find(eSoundName::Button)->IsLoop);
    EXPECT_TRUE(sm->Find(eSoundName::Stripes_bonus)->IsLoop);
    EXPECT_EQ(audio->ClipName(sm->Find(eSoundName::Button)->AudioClip), "Button");
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // log.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(SoundManagerTest, MuteFlagsSilenceTheirChannelOnly) {
    data->SetIsSfxMute(true);
    sm->PlaySound2D(eSoundName::Button, false);
    sm->PlaySoundBGM(eSoundName::Game_map_music, true);
    EXPECT_TRUE(sm->PlayingList().empty());
    EXPECT_EQ(Names(sm->BgmList()), std::vector<std::string>{"Game_map_music"});

    sm->StopBGMSoundAll();
    data->SetIsSfxMute(false);
    data->SetIsBgmMute(true);
    // Drops the Play event of the music started above, so the count below covers only the muted
    // calls.
    audio->ClearEvents();
    sm->PlaySoundBGM(eSoundName::Game_music, true);
    sm->RePlaySoundBGM();
    EXPECT_TRUE(sm->BgmList().empty());
    EXPECT_EQ(Count(Kind::Play), 0);
    sm->PlaySound2D(eSoundName::Button, false);
    EXPECT_EQ(Names(sm->PlayingList()), std::vector<std::string>{"Button"});
}

TEST_F(SoundManagerTest, MutingStopsWhatPlaysAndUnmutingPicksTheScreensMusic) {
    sm->PlaySound2D(eSoundName::Stripes_bonus, false);
    sm->PlaySoundBGM(eSoundName::Game_map_music, true);
    data->SetIsSfxMute(true);
    EXPECT_TRUE(sm->PlayingList().empty());
    EXPECT_EQ(sm->BgmList().size(), 1u);
    data->SetIsBgmMute(true);
    EXPECT_TRUE(sm->BgmList().empty());
    // No frame has passed since the flags were set, so muting returns the sources at once instead
    // of fading them out.
    EXPECT_EQ(sm->PoolCount(), 30u);
    EXPECT_TRUE(audio->PlayingClipNames().empty());

    struct Screen {
        MusicContext ctx;
        const char* music;
    };
    for (Screen s : {Screen{{false, false}, "Game_map_music"}, Screen{{false, true}, "Game_map_music"},
                     Screen{{true, true}, "Game_music_2"}, Screen{{true, false}, "Game_music"}}) {
        // The context is captured by value because the manager keeps the callback after this
        // round's loop variable is gone.
        sm->SetMusicContext([ctx = s.ctx] { return ctx; });
        data->SetIsBgmMute(false);
        EXPECT_EQ(Names(sm->BgmList()), std::vector<std::string>{s.music});
        EXPECT_EQ(audio->PlayingClipNames(), std::vector<std::string>{s.music});
        // Empties the music list again, so the next round's unmuting has to choose anew. The first
        // round starts muted from the call before the loop.
        data->SetIsBgmMute(true);
    }
}

TEST_F(SoundManagerTest, TheThirtyFirstSoundGetsANewSourceThatStaysInThePool) {
    for (int i = 0; i < 31; ++i)
        sm->PlaySound2D(eSoundName::Button, false);
    // The first thirty calls drain the pool, and the last one finds it empty and adds a source.
    EXPECT_EQ(sm->SourceCount(), 31u);
    EXPECT_EQ(sm->PoolCount(), 0u);
    EXPECT_EQ(audio->PlayingClipNames().size(), 31u);
    // Twelve frames, well past the 0.1 s clip, so all 31 have ended and been released.
    StepSeconds(0.2);
    EXPECT_TRUE(sm->PlayingList().empty());
    EXPECT_EQ(sm->PoolCount(), 31u);
    for (int i = 0; i < 31; ++i)
        sm->PlaySound2D(eSoundName::Button, false);
    EXPECT_EQ(sm->SourceCount(), 31u); // reused, not created again
}

TEST_F(SoundManagerTest, OneShotReturnsItsSourceInTheFirstFrameAfterItEnds) {
    Step();
    const double start = gt::Frame::Time();
    sm->PlaySound2D(eSoundName::Button, false);        // 0.1 s
    sm->PlaySound2D(eSoundName::Stripes_bonus, false); // loops
    // Negative means not released yet. It also ends the loop below, which otherwise gives up after
    // 120 frames.
    double releasedAt = -1;
    for (int i = 0; i < 120 && releasedAt < 0; ++i) {
        Step();
        // One entry left means that the one-shot is gone and the loop is still listed.
        if (sm->PlayingList().size() == 1) releasedAt = gt::Frame::Time();
    }
    ASSERT_GE(releasedAt, 0) << "the one-shot was never released";
    EXPECT_GE(releasedAt, start + 0.1 - 1e-9);
    // The frame before the release must lie before the clip's end. Counted from start, six steps
    // reach 0.1 s while five give about 0.083 s, so the sixth is the right one. The small
    // tolerance absorbs rounding.
    EXPECT_LT(releasedAt - kStep, start + 0.1 - 1e-9) << "released a frame late";
    EXPECT_EQ(sm->PoolCount(), 29u);

    StepSeconds(3.0); // far past the loop's length
    EXPECT_EQ(Names(sm->PlayingList()), std::vector<std::string>{"Stripes_bonus"});
    sm->StopSoundFX(eSoundName::Stripes_bonus, false);
    EXPECT_TRUE(sm->PlayingList().empty());
    EXPECT_EQ(sm->PoolCount(), 30u);
}

TEST_F(SoundManagerTest, StopByNameStopsEveryInstanceOfThatNameOnly) {
    sm->PlaySound2D(eSoundName::Stripes_bonus, false);
    sm->PlaySound2D(eSoundName::Drop, false);
    sm->PlaySound2D(eSoundName::Stripes_bonus, false);
    sm->StopSoundFX(eSoundName::Explosion, false); // not playing: nothing changes
    EXPECT_EQ(sm->PlayingList().size(), 3u);
    // One call removes both instances, the one before Drop and the one after it.
    sm->StopSoundFX(eSoundName::Stripes_bonus, false);
    EXPECT_EQ(Names(sm->PlayingList()), std::vector<std::string>{"Drop"});
    EXPECT_EQ(sm->PoolCount(), 29u);
    EXPECT_EQ(audio->PlayingClipNames(), std::vector<std::string>{"Drop"});
    sm->StopSoundBGM(eSoundName::Drop, false); // the music list does not hold effects
    EXPECT_EQ(sm->PlayingList().size(), 1u);
}

TEST_F(SoundManagerTest, MusicFadesInFromSilenceAndOutBeforeItsSourceReturns) {
    sm->PlaySoundBGM(eSoundName::Game_music_2, true);
    // Taken now because the entry leaves the list as soon as the stop is called, while the source
    // itself is still watched through the fade-out.
    const gt::AudioSourceId src = sm->BgmList().front().Source;
    ASSERT_EQ(Count(Kind::Play), 1);
    for (const auto& e : audio->Events()) {
        if (e.kind == Kind::Play) {
            EXPECT_FLOAT_EQ(e.volume, 0.0f) << "a fade-in must not start loud";
        }
    }
    EXPECT_FLOAT_EQ(audio->Volume(src), 0.0f);
    StepSeconds(0.5);
    // Half a second gives half of the table's 0.5, which fits a linear fade of one second. The
    // tolerance of 0.02 is a little over two frames of such a fade.
    EXPECT_NEAR(audio->Volume(src), 0.25f, 0.02f);
    StepSeconds(0.6);
    EXPECT_FLOAT_EQ(audio->Volume(src), 0.5f);

    sm->StopSoundBGM(eSoundName::Game_music_2, true);
    // The entry leaves the list at once, but the source stays out of the pool until the fade has
    // ended.
    EXPECT_TRUE(sm->BgmList().empty());
    EXPECT_EQ(sm->PoolCount(), 29u); // held by the fade
    EXPECT_TRUE(audio->IsPlaying(src));
    StepSeconds(0.5);
    EXPECT_NEAR(audio->Volume(src), 0.25f, 0.02f);
    StepSeconds(0.6);
    EXPECT_FALSE(audio->IsPlaying(src));
    EXPECT_EQ(audio->Clip(src), gt::Audio::kNoClip);
    EXPECT_EQ(sm->PoolCount(), 30u);
}

TEST_F(SoundManagerTest, BlitzMusicSwitchLeavesExactlyOneMusicEntry) {
    sm->PlaySoundBGM(eSoundName::Game_music_2, true);
    StepSeconds(2.0);
    for (int round = 0; round < 3; ++round) { // up to the top, down again, up again
        bool up = round % 2 == 0;
        eSoundName from = up ? eSoundName::Game_music_2 : eSoundName::Game_music_2_blitz;
        eSoundName to = up ? eSoundName::Game_music_2_blitz : eSoundName::Game_music_2;
        sm->StopSoundBGM(from, true);
        sm->PlaySoundBGM(to, true);
        // Checked before any frame runs: the old music is still fading on its source but no longer
        // counts as an entry.
        ASSERT_EQ(Names(sm->BgmList()), std::vector<std::string>{std::string(SoundNameText(to))});
        StepSeconds(1.2);
        EXPECT_EQ(audio->PlayingClipNames(), std::vector<std::string>{std::string(SoundNameText(to))});
        // After 1.2 s the fade-out is over, so only the new music holds a source. A leak would
        // lower this count with each round.
        EXPECT_EQ(sm->PoolCount(), 29u);
    }
    EXPECT_FLOAT_EQ(audio->Volume(sm->BgmList().front().Source), 0.6f);
}

TEST_F(SoundManagerTest, PauseDropsOneShotsHoldsLoopsAndLeavesMusic) {
    sm->PlaySound2D(eSoundName::Drop, false);
    sm->PlaySound2D(eSoundName::Stripes_bonus, false);
    sm->PlaySoundBGM(eSoundName::Game_map_music, false);
    // The loop was started after Drop, so it is the last entry.
    const gt::AudioSourceId loop = sm->PlayingList().back().Source;
    sm->PauseSound();
    sm->PauseSound(); // twice is once
    EXPECT_EQ(Names(sm->PlayingList()), std::vector<std::string>{"Stripes_bonus"});
    EXPECT_FALSE(audio->IsPlaying(loop));
    StepSeconds(1.0); // the release scan must not drop the paused loop
    EXPECT_EQ(sm->PlayingList().size(), 1u);
    EXPECT_EQ(audio->PlayingClipNames(), std::vector<std::string>{"Game_map_music"});
    sm->ResumeSound();
    EXPECT_TRUE(audio->IsPlaying(loop));
    StepSeconds(1.0);
    EXPECT_EQ(sm->PlayingList().size(), 1u);
    // Only the loop is paused: Drop is removed, the music is left alone, and the second PauseSound
    // adds no event.
    EXPECT_EQ(Count(Kind::Pause), 1);
}

TEST_F(SoundManagerTest, ASecondManagerStaysInert) {
    SoundManager second(*audio);
    EXPECT_TRUE(second.IsDuplicate());
    EXPECT_EQ(SoundManager::Inst, sm.get());
    second.PlaySound2D(eSoundName::Button, false);
    EXPECT_TRUE(second.PlayingList().empty());
    // The count is still the first manager's thirty, so the duplicate has created no sources of
    // its own.
    EXPECT_EQ(audio->LiveSourceCount(), 30);
}

TEST_F(SoundManagerTest, DestroyedMidFadeLeavesNoFadeBehind) {
    sm->PlaySoundBGM(eSoundName::Game_map_music, true);
    sm->PlaySoundBGM(eSoundName::Game_music, true);
    sm->StopSoundBGM(eSoundName::Game_music, true);
    // Five frames in, both the fade-in of the first music and the fade-out of the second are still
    // running.
    Step(5);
    // Compared as a difference, so tweens that do not belong to the manager do not disturb the
    // check.
    const int tweensBefore = gt::Tweens::ActiveCount();
    sm.reset();
    EXPECT_EQ(gt::Tweens::ActiveCount(), tweensBefore - 2)
        << "the fade-in and the fade-out must end with the manager";
    EXPECT_EQ(SoundManager::Inst, nullptr);
    EXPECT_EQ(audio->LiveSourceCount(), 0);
    // The backend outlives the manager here, so its log can show whether anything still touches it
    // during the next two seconds.
    const size_t events = audio->Events().size();
    Step(120); // a fade left running would call into the freed manager here
    EXPECT_EQ(audio->Events().size(), events);
}

class SoundManagerBadData : public SoundManagerTest {
protected:
    // Each row after the first breaks one rule, and no clips are written, so even the valid Button
    // row has something to report.
    void SetUp() override {
        Build("name,volume,loop\n"
              "Button,0.7,False\n"
              "Buton,0.7,False\n"   // not a sound name
              "Drop,loud,False\n"   // volume is no number
              "Explosion,1,maybe\n" // loop is no boolean
              "Cheers,1,True\n"     // no clip file
              "Nice,0.5\n"          // no loop cell
              "Button,0.2,True\n",  // listed twice
              false);
    }
};

TEST_F(SoundManagerBadData, EachProblemIsOneLogLineAndPlaysSilence) {
    // Six faulty rows and the clip missing for the first Button row make seven.
    ASSERT_EQ(log.size(), 7u); // Button's own clip is missing too
    // Counts lines, not occurrences, so a result of one also proves that the problem was not
    // logged twice.
    auto mentions = [&](const std::string& what) {
        int n = 0;
        for (const auto& l : log)
            n += l.find(what) != std::string::npos ? 1 : 0;
        return n;
    };
    EXPECT_EQ(mentions("Buton"), 1);
    EXPECT_EQ(mentions("loud"), 1);
    EXPECT_EQ(mentions("maybe"), 1);
    EXPECT_EQ(mentions("Cheers"), 1);
    EXPECT_EQ(mentions("Nice"), 1);
    EXPECT_EQ(mentions("twice"), 1);
    EXPECT_FLOAT_EQ(sm->Find(eSoundName::Button)->Volume, 0.7f); // the first row is kept

    log.clear();
    sm->PlaySoundBGM(eSoundName::Cheers, false);
    EXPECT_EQ(audio->Clip(sm->BgmList().back().Source), gt::Audio::kSilentClip);
    EXPECT_TRUE(log.empty()) << "the missing clip was already reported";

    // Played twice to show that the second call plays silence without logging again.
    for (int i = 0; i < 2; ++i)
        sm->PlaySound2D(eSoundName::Explosion, false); // its row was dropped
    ASSERT_EQ(log.size(), 1u) << "an unknown sound is reported once";
    EXPECT_NE(log[0].find("Explosion"), std::string::npos);
    EXPECT_EQ(audio->Clip(sm->PlayingList().back().Source), gt::Audio::kSilentClip);
    Step(2);
    EXPECT_TRUE(sm->PlayingList().empty()) << "silence of no length ends at once";
}

} // namespace
