// Sound table loading, the source pool, plays, stops, fades, pause and the release sequence
// that hands finished one-shots back to the pool.
#include "presentation/sound/SoundManager.hpp"

#include "platform/Assets.hpp"
#include "platform/Log.hpp"
#include "presentation/csv/Util.hpp"
#include "presentation/sound/SoundSwitches.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// "True" or "False" in any letter case, white space around allowed; anything else is no boolean.
bool ParseBool(const Util::Value& v, bool& out) {
    // A cell not held as text fails. The result tells whether the cell could be read; the value
    // itself goes to out, which is left alone on failure.
    const auto* s = std::get_if<std::string>(&v);
    if (!s) return false;
    std::string t;
    for (char c : *s)
        if (!std::isspace(static_cast<unsigned char>(c)))
            t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The comma stores the value and then returns true, so "false" also counts as a successful
    // read.
    if (t == "true") return out = true, true;
    if (t == "false") return out = false, true;
    return false;
}

} // namespace

// A second manager in the same world only marks itself as a duplicate: no table, no sources, no
// sequence. Otherwise the table and the first sources are ready before ReleaseCo starts to watch
// the effects.
SoundManager::SoundManager(gt::Audio& audio) : _audio(audio) {
    if (Inst) {
        _duplicate = true;
        return;
    }
    Inst = this;
    LoadTable();
    for (int i = 0; i < kInitialSources; ++i)
        _sourcePool.push_back(CreateSource());
    _seqs.Start(ReleaseCo());
}

SoundManager::~SoundManager() {
    if (_duplicate) return;
    _seqs.StopAll();
    gt::Tweens::KillAll(this); // a fade that outlived us would call back into freed memory
    // _allSources also covers sources that are fading out, which are in neither playing list nor
    // the pool.
    for (gt::AudioSourceId s : _allSources)
        _audio.DestroySource(s);
    _sourcePool.clear();
    _playingList.clear();
    _bgmList.clear();
    _soundDatas.clear();
    if (Inst == this) Inst = nullptr;
}

void SoundManager::LoadTable() {
    std::vector<Util::Row> rows = Util::CSVReadFromResourcesFolder("DataTable/SoundTable");
    for (size_t i = 0; i < rows.size(); ++i) {
        const Util::Row& row = rows[i];
        auto nameCell = row.find("name");
        std::string text = nameCell == row.end() ? std::string() : Util::ToString(nameCell->second);
        std::optional<eSoundName> name = ParseSoundName(text);
        if (!name) {
            // The first data row is reported as row 2, since the heading row counts as 1.
            gt::Log("SoundTable row {}: \"{}\" is not a sound name; row skipped", i + 2, text);
            continue;
        }
        SoundData data;
        // A missing volume column keeps the default of SoundData, but a value that is no number
        // drops the row.
        if (auto v = row.find("volume"); v != row.end()) {
            try {
                data.Volume = Util::FloatParse(Util::ToString(v->second));
            } catch (const std::exception&) {
                gt::Log("SoundTable row {} ({}): volume \"{}\" is not a number; row skipped", i + 2, text,
                        Util::ToString(v->second));
                continue;
            }
        }
        auto loop = row.find("loop");
        // Unlike the volume, the loop cell is required.
        if (loop == row.end() || !ParseBool(loop->second, data.IsLoop)) {
            gt::Log("SoundTable row {} ({}): loop \"{}\" is not True or False; row skipped", i + 2, text,
                    loop == row.end() ? std::string() : Util::ToString(loop->second));
            continue;
        }
        // Checked after the other cells, so a faulty first row does not block a good later one
        // with the same name, and before the clip is loaded, so a repeated row loads nothing.
        if (_soundDatas.count(*name)) {
            gt::Log("SoundTable row {}: {} is listed twice; the first row is kept", i + 2, text);
            continue;
        }
        data.AudioClip = _audio.LoadClip(gt::AssetPath("Sound/" + text + ".wav"));
        _soundDatas.emplace(*name, data);
    }
}

// Never adds a row, unlike Lookup, and returns null for a name that has none.
const SoundData* SoundManager::Find(eSoundName name) const {
    auto it = _soundDatas.find(name);
    return it == _soundDatas.end() ? nullptr : &it->second;
}

const SoundData& SoundManager::Lookup(eSoundName name) {
    auto it = _soundDatas.find(name);
    if (it != _soundDatas.end()) return it->second;
    // Said once; from then on the name plays silence like a sound whose clip is missing.
    gt::Log("SoundManager: {} has no row in the sound table; playing silence", SoundNameText(name));
    // Storing the silent entry is what keeps the message to one per name, because the next Lookup
    // finds it.
    return _soundDatas.emplace(name, SoundData{gt::Audio::kSilentClip, 1.0f, false}).first->second;
}

gt::AudioSourceId SoundManager::CreateSource() {
    gt::AudioSourceId s = _audio.CreateSource();
    // Remembered for the destructor, which destroys sources from this list alone.
    _allSources.push_back(s);
    return s;
}

gt::AudioSourceId SoundManager::TakeSource() {
    if (_sourcePool.empty()) return CreateSource(); // joins the pool when released: the pool grows
    gt::AudioSourceId s = _sourcePool.front();
    _sourcePool.pop_front();
    return s;
}

// A source has at most one fade. Two at once would both write its volume, and the end of the older
// one would remove the newer one's entry.
void SoundManager::KillFade(gt::AudioSourceId source) {
    auto it = _fades.find(source);
    if (it == _fades.end()) return;
    it->second.Kill();
    _fades.erase(it);
}

// The fade goes first, or it would keep changing the volume of a source already handed to another
// sound. Callers take the source out of their playing list themselves. A finished fade-out also
// ends up here, with its entry still in _fades for KillFade to remove.
void SoundManager::Release(gt::AudioSourceId source) {
    KillFade(source);
    _audio.Stop(source);
    _audio.SetClip(source, gt::Audio::kNoClip);
    _sourcePool.push_back(source);
}

void SoundManager::PlaySound2D(eSoundName _name, bool _isFade) {
    Play(_name, _isFade, Channel::Effect);
}

void SoundManager::PlaySoundBGM(eSoundName _name, bool _isFade) {
    Play(_name, _isFade, Channel::Music);
}

void SoundManager::Play(eSoundName name, bool fade, Channel channel) {
    if (_duplicate) return;
    const SoundSwitches* switches = SoundSwitches::Inst;
    // Without switches nothing is muted. A muted request is dropped, not postponed, so unmuting
    // does not bring it back.
    if (switches && (channel == Channel::Effect ? switches->IsSfxMute() : switches->IsBgmMute())) return;
    const SoundData data = Lookup(name);
    gt::AudioSourceId source = TakeSource();
    _audio.SetClip(source, data.AudioClip);
    _audio.SetLoop(source, data.IsLoop);
    // A fade-in rises from silence, so it starts there rather than blipping at full volume.
    _audio.SetVolume(source, fade ? 0.0f : data.Volume);
    _audio.Play(source);
    if (fade) {
        KillFade(source);
        const gt::DomainScope interfaceTime(gt::TimeDomain::Interface); // fades go on over a pause
        // Linear: for a volume of 0.8 it stands at 0.4 halfway through. The tween is tied to this,
        // which is how the destructor's KillAll finds it, and its end only drops the entry while
        // the sound plays on.
        _fades[source] = gt::Tweens::To(
            this, 0.0f, data.Volume, _fadeDuration, gt::Ease::Linear,
            [this, source](float v) { _audio.SetVolume(source, v); },
            [this, source] { _fades.erase(source); });
    }
    (channel == Channel::Effect ? _playingList : _bgmList).push_back({name, source});
}

// Adds the fitting track with a fade-in and leaves other music running, so a change of music needs
// a stop first.
void SoundManager::RePlaySoundBGM() {
    if (_duplicate || (SoundSwitches::Inst && SoundSwitches::Inst->IsBgmMute())) return;
    MusicContext ctx = _musicContext ? _musicContext() : MusicContext{};
    // The blitz flag counts only in a game; outside one the map music is chosen whatever it says.
    eSoundName music = !ctx.inGame ? eSoundName::Game_map_music
                                   : (ctx.blitz ? eSoundName::Game_music_2 : eSoundName::Game_music);
    PlaySoundBGM(music, true);
}

void SoundManager::StopSoundFX(eSoundName _name, bool _isFade) {
    StopByName(_playingList, _name, _isFade);
}

void SoundManager::StopSoundBGM(eSoundName _name, bool _isFade) {
    StopByName(_bgmList, _name, _isFade);
}

// Stops every entry of that name in one channel, since the same sound may be playing several
// times.
void SoundManager::StopByName(std::list<PlayingAudio>& list, eSoundName name, bool fade) {
    for (auto it = list.begin(); it != list.end();) {
        if (it->Name != name) {
            ++it;
            continue;
        }
        // Copied out because the erase on the next line destroys the entry.
        gt::AudioSourceId source = it->Source;
        it = list.erase(it);
        if (!fade) {
            Release(source);
            continue;
        }
        // The source belongs to no list while it fades out; the fade's end gives it back.
        KillFade(source);
        const gt::DomainScope interfaceTime(gt::TimeDomain::Interface);
        // Falls from the present volume, not the table's: a sound stopped at 0.3 during its
        // fade-in goes down from 0.3 without a jump.
        _fades[source] = gt::Tweens::To(
            this, _audio.Volume(source), 0.0f, _fadeDuration, gt::Ease::Linear,
            [this, source](float v) { _audio.SetVolume(source, v); }, [this, source] { Release(source); });
    }
}

// Cuts the sounds off without a fade. Sources already fading out are in no list, so they are not
// reached and finish their fade.
void SoundManager::StopAll(std::list<PlayingAudio>& list) {
    for (const PlayingAudio& p : list)
        Release(p.Source);
    list.clear();
}

void SoundManager::StopFXSoundAll() {
    StopAll(_playingList);
}

void SoundManager::StopBGMSoundAll() {
    StopAll(_bgmList);
}

// Concerns effects only: loops are held and kept in the list, one-shots are ended for good, and
// music plays on.
void SoundManager::PauseSound() {
    if (_duplicate || _isPause) return;
    for (auto it = _playingList.begin(); it != _playingList.end();) {
        if (const SoundData* d = Find(it->Name); d && d->IsLoop) {
            _audio.Pause(it->Source);
            ++it;
        } else {
            Release(it->Source);
            it = _playingList.erase(it);
        }
    }
    // Holds ReleaseCo back, which could otherwise take a paused loop for a finished sound and
    // release it.
    _isPause = true;
}

void SoundManager::ResumeSound() {
    if (_duplicate || !_isPause) return;
    // The loop test matters because Play does not look at _isPause: a one-shot started during the
    // pause is in this list and must not be started again.
    for (const PlayingAudio& p : _playingList)
        if (const SoundData* d = Find(p.Name); d && d->IsLoop) _audio.Play(p.Source);
    _isPause = false;
}

// Effects have no end callback, so this sequence polls them and returns finished sources to the
// pool. Music is not watched; a track stays in _bgmList until it is stopped.
gt::Seq SoundManager::ReleaseCo() {
    for (;;) {
        co_await gt::Until([this] { return !_isPause && !_playingList.empty(); });
        for (auto it = _playingList.begin(); it != _playingList.end();) {
            if (_audio.IsPlaying(it->Source)) {
                ++it;
                continue;
            }
            // Release reads the source through the iterator, so it comes before the erase. It also
            // ends a fade-in that is longer than the sound itself.
            Release(it->Source);
            it = _playingList.erase(it);
        }
    }
}
