// Player data: loading and write-through saving of the record, the property
// setters and the notification walk.
#include "player/Data.hpp"

#include "platform/Log.hpp"
#include "presentation/sound/SoundBridge.hpp"

#include <algorithm>
#include <limits>

// Keeps the player's record in memory, writes the whole of it to the prefs store whenever a setter
// changes a stored value, and tells listeners about coins and the per-game counters. LoadGameData
// must run before the first saving setter, which would otherwise write the default record over the
// stored one. Setters change memory first, and a failed save does not undo that. The first
// instance claims Inst and, if free, the sound switches.
Data::Data(gt::IPrefs& prefs, Clock clock) : _prefs(prefs), _clock(std::move(clock)) {
    if (!Inst) Inst = this;
    // The record's sound switches are the ones the sound manager obeys.
    if (!SoundSwitches::Inst) SoundSwitches::Inst = this;
    _event.reserve(8);
}

Data::~Data() {
    // Each slot is compared before it is cleared, so destroying a later Data leaves the first one
    // in place.
    if (SoundSwitches::Inst == this) SoundSwitches::Inst = nullptr;
    if (Inst == this) Inst = nullptr;
}

UtcTime Data::Now() const {
    // Calling an empty std::function would throw, so the system clock stands in.
    return _clock ? _clock() : UtcNow();
}

void Data::LoadGameData() {
    MoveOldCopiesOutOfTheStore();
    const std::optional<std::string> stored = _prefs.GetString(StoreKey);
    // An empty text counts as no record at all: nothing is logged or kept aside.
    if (!stored || stored->empty()) {
        _gameData = GameData::New(Now());
        SaveGameData();
        return;
    }
    const GameDataRead read = ReadGameData(*stored, Now());
    _gameData = read.data;
    if (read.Whole()) return;

    // What could not be read is kept where a person can find it; what was only out
    // of range is in the log line. The repaired record is stored at once.
    std::string kept;
    if (!read.reset.empty()) {
        // Has to happen before the save at the end, which overwrites the text under StoreKey.
        const std::string side = _prefs.KeepAside(StoreKey, *stored);
        kept = side.empty() ? std::string() : "; the stored text is kept as " + side;
    }
    if (!read.isObject) {
        // Taking front() requires ReadGameData to list a reason in reset whenever the text is not
        // an object.
        gt::LogWarning("GameData: the stored record is unreadable ({}){}; starting a new record",
                       read.reset.front(), kept);
    } else {
        std::string what;
        const auto list = [](const std::vector<std::string>& items) {
            std::string out;
            for (const std::string& s : items)
                out += (out.empty() ? "" : ", ") + s;
            return out;
        };
        if (!read.reset.empty()) what += "reset " + list(read.reset) + " to a new record's value";
        // Both parts may appear, as in "reset a, b to a new record's value; clamped c".
        if (!read.clamped.empty())
            what += (what.empty() ? "" : "; ") + std::string("clamped ") + list(read.clamped);
        gt::LogWarning("GameData: the stored record was partly unreadable: {}; every other member kept{}",
                       what, kept);
    }
    SaveGameData();
}

void Data::MoveOldCopiesOutOfTheStore() {
    // Earlier builds kept copies of unreadable records inside the store itself.
    int moved = 0;
    for (const std::string& key : _prefs.Keys()) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (key.rfind(std::string(StoreKey) + ".corrupt-", 0) != 0) continue;
        const std::optional<std::string> text = _prefs.GetString(key);
        // The order of the tests matters: the key is removed only once its side copy exists, so a
        // failed copy stays in the store for the next load.
        if (text && !_prefs.KeepAside(key, *text).empty() && _prefs.Remove(key)) ++moved;
    }
    if (moved) gt::Log("GameData: moved {} old copies of unreadable records out of the store", moved);
}

bool Data::SaveGameData() {
    return Saved(_prefs.SetString(StoreKey, ToJson(_gameData)));
}

bool Data::Saved(bool ok) {
    // A full disk fails every save: the first failure is reported, the recovery too.
    if (!ok && !_saveFailing)
        gt::Log("GameData: saving the record failed; the game goes on with it in memory");
    if (ok && _saveFailing) gt::Log("GameData: the record is saved again");
    // Updated after both tests, which need the previous outcome. Two failures followed by a
    // success log two lines: the first failure and the recovery.
    _saveFailing = !ok;
    return ok;
}

void Data::SetCoinCnt(std::int32_t v) {
    _gameData.coinCnt = v;
    SaveGameData();
    Notify("CoinCount", _gameData.coinCnt);
}

bool Data::AddCoinsWith(std::int32_t coins, std::string_view key, std::string_view value) {
    // Added in 64 bits so the sum cannot overflow before it is clamped: 2147483647 plus 5 stays at
    // 2147483647.
    const std::int64_t sum = std::int64_t{_gameData.coinCnt} + coins;
    _gameData.coinCnt = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    // Built after the coins are added, so the text written beside the ledger entry already
    // includes them.
    const std::string record = ToJson(_gameData);
    const bool saved = Saved(_prefs.SetStrings({{StoreKey, record}, {key, value}}));
    // Sent even when the write failed, because the coins are held in memory either way.
    Notify("CoinCount", _gameData.coinCnt);
    return saved;
}

void Data::SetLifeCnt(std::int32_t v) {
    _gameData.lifeCnt = std::min(v, GameData::MaxLife);
    SaveGameData();
}

void Data::SetLifeDate(UtcTime v) {
    _gameData.lifeDate = v;
    SaveGameData();
}

void Data::SetLives(std::int32_t count, UtcTime date) {
    _gameData.lifeCnt = std::min(count, GameData::MaxLife);
    _gameData.lifeDate = date;
    SaveGameData();
}

void Data::SetBlitzRank(std::int32_t v) {
    _gameData.blitzRank = v;
    SaveGameData();
}

void Data::SetIsSfxMute(bool v) {
    _gameData.isSfxMute = v;
    if (v) bridge::StopAllEffects();
    SaveGameData();
}

void Data::SetIsBgmMute(bool v) {
    // The flag changes before the music calls, so sound code that asks IsBgmMute during them gets
    // the new answer.
    _gameData.isBgmMute = v;
    if (v)
        bridge::StopAllMusic();
    else
        bridge::ReplayMusic();
    SaveGameData();
}

void Data::SetIsHapticOff(bool v) {
    _gameData.isHapticOff = v;
    SaveGameData();
}

// There is no test for an equal value, so setting the same score notifies again.
void Data::SetScore(std::int32_t v) {
    score = v;
    Notify("Score", score);
}

void Data::SetCombo(std::int32_t v) {
    combo = v;
    Notify("Combo", combo);
}

void Data::SetMoveCount(std::int32_t v) {
    moveCnt = v;
    Notify("MoveCount", moveCnt);
}

void Data::AddEvent(std::string handlerName, std::function<void(std::int32_t)> handler, const void* owner) {
    _event.push_back(
        std::make_shared<const Handler>(Handler{std::move(handlerName), owner, std::move(handler)}));
}

void Data::RemoveEvent(std::string_view handlerName, const void* owner) {
    // Walks from the back to find the newest match, and returns after one removal so that older
    // duplicates stay.
    for (auto it = _event.rbegin(); it != _event.rend(); ++it) {
        if ((*it)->name == handlerName && (*it)->owner == owner) {
            // A reverse iterator's base() is one place past its element, so the iterator is
            // advanced first; for the last element this gives end() - 1.
            _event.erase(std::next(it).base());
            return;
        }
    }
}

// The value is a reference to the member itself. If a handler sets the score again, the nested
// walk runs first and the remaining handlers of the outer one then receive the newer score.
void Data::Notify(std::string_view keyword, const std::int32_t& value) {
    if (_event.empty()) return;
    // The size is read at every step, so a handler added during the walk is reached in the same
    // walk.
    for (std::size_t i = 0; i < _event.size(); ++i) {
        // Hold the registration while it runs: the handler may remove itself.
        const std::shared_ptr<const Handler> h = _event[i];
        if (h->name.find(keyword) != std::string::npos && h->fn) h->fn(value);
    }
}
