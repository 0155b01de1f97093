// Plays every sound of the game: music and effects from the sound table, on a pool of audio
// sources that starts at 30 and grows when more sounds ring at once. Finished one-shot effects
// give their source back by themselves; music keeps its source until it is stopped.
//
// Lifetime: one manager per world, reached through Inst; a second one stays inert and leaves
// Inst alone. The audio backend must outlive the manager. Its thread is its world's.
// Inst contract: optional (tests and servers run without sound): the sound bridges check it,
// and without it every sound is silence. Its own sequences and fades run on interface time,
// so sound goes on over a paused game.
#pragma once
#include "platform/World.hpp"

#include "platform/Audio.hpp"
#include "platform/Sequence.hpp"
#include "platform/Tween.hpp"
#include "presentation/sound/eSoundName.hpp"

#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

struct SoundData {
    gt::AudioClipId AudioClip = gt::Audio::kNoClip;
    float Volume = 1.0f;
    bool IsLoop = false;
};

struct PlayingAudio {
    eSoundName Name;
    gt::AudioSourceId Source;
};

// What is on screen, for choosing the music when it is switched back on. The UI sets the query
// at start-up; until then the lobby is assumed.
struct MusicContext {
    bool inGame = false; // a game panel is showing
    bool blitz = false;  // ...and it is a Blitz game
};

class SoundManager {
public:
    static inline gt::WorldSlot<SoundManager> Inst;
    static constexpr int kInitialSources = 30;

    // Reads "DataTable/SoundTable", loads the clips, creates the sources and starts the release
    // sequence. Bad rows of the table are logged (one line each) and left out.
    explicit SoundManager(gt::Audio& audio);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void PlaySound2D(eSoundName _name, bool _isFade);
    // Adds a music track; music already playing keeps playing.
    void PlaySoundBGM(eSoundName _name, bool _isFade);
    // Starts the music that fits the screen (after music is switched back on).
    void RePlaySoundBGM();
    // Every effect, respectively every music track, of that name.
    void StopSoundFX(eSoundName _name, bool _isFade);
    void StopSoundBGM(eSoundName _name, bool _isFade);
    void StopFXSoundAll();
    void StopBGMSoundAll();
    // Effects only: loops hold still, one-shots are dropped.
    void PauseSound();
    void ResumeSound();

    void SetMusicContext(std::function<MusicContext()> query) { _musicContext = std::move(query); }
    // Length of fades in seconds (1 by default).
    void SetFadeDuration(float seconds) { _fadeDuration = seconds; }

    // ---- inspection (tests, debugging) ----
    bool IsDuplicate() const { return _duplicate; }
    bool IsPaused() const { return _isPause; }
    std::size_t PoolCount() const { return _sourcePool.size(); }
    std::size_t SourceCount() const { return _allSources.size(); }
    const std::list<PlayingAudio>& PlayingList() const { return _playingList; }
    const std::list<PlayingAudio>& BgmList() const { return _bgmList; }
    const SoundData* Find(eSoundName name) const;

private:
    enum class Channel { Effect, Music };
    void LoadTable();
    void Play(eSoundName name, bool fade, Channel channel);
    void StopByName(std::list<PlayingAudio>& list, eSoundName name, bool fade);
    void StopAll(std::list<PlayingAudio>& list);
    const SoundData& Lookup(eSoundName name);
    gt::AudioSourceId TakeSource();
    gt::AudioSourceId CreateSource();
    // Stops the source, clears its clip and puts it back in the pool.
    void Release(gt::AudioSourceId source);
    void KillFade(gt::AudioSourceId source);
    gt::Seq ReleaseCo();

    gt::Audio& _audio;
    bool _duplicate = false;
    std::unordered_map<eSoundName, SoundData> _soundDatas;
    std::deque<gt::AudioSourceId> _sourcePool;
    std::vector<gt::AudioSourceId> _allSources;
    std::list<PlayingAudio> _playingList;
    std::list<PlayingAudio> _bgmList;
    std::unordered_map<gt::AudioSourceId, gt::TweenHandle> _fades;
    std::function<MusicContext()> _musicContext;
    float _fadeDuration = 1.0f;
    bool _isPause = false;
    gt::SeqOwner _seqs{gt::TimeDomain::Interface};
};
