// The player-data singleton: the stored record (written through on every change),
// the per-game counters (score, combo, moves; never stored) and the change
// notification that picks listeners by the name of their handler. Its sound
// switches are the ones the sound manager obeys (SoundSwitches).
//
// Lifetime: the first Data of a world becomes Inst and stays it until destroyed; a
// later one leaves Inst alone. The prefs store must outlive every Data built on it.
// Inst contract: per world, optional (board and HUD tests run without a player
// record), so every caller checks it; without it no score is kept.
#pragma once
#include "platform/Prefs.hpp"
#include "platform/World.hpp"
#include "player/GameData.hpp"
#include "presentation/sound/SoundSwitches.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Data : public SoundSwitches {
public:
    using Clock = std::function<UtcTime()>;

    // `clock` gives the current UTC time (new records, the life clock); the
    // system clock when empty.
    explicit Data(gt::IPrefs& prefs, Clock clock = {});
    ~Data() override;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;

    static inline gt::WorldSlot<Data> Inst;

    static constexpr std::string_view StoreKey = "GameData";

    // The record in memory. Game code changes it through the setters below; the
    // one direct write is the game start's lifeDate followed by SaveGameData().
    GameData _gameData;

    // Reads the stored record; with none, creates and stores a new one. Every
    // member that reads is kept; what cannot be read takes a new record's value
    // and what is out of range is brought into it (see ReadGameData), with one
    // log line; a stored text that lost anything is kept in a side file of the
    // store first, and the repaired record is stored.
    void LoadGameData();
    // False when the store could not be written (the record stays in memory).
    bool SaveGameData();

    UtcTime Now() const;

    // ---- stored values: every setter saves the whole record ----
    std::int32_t CoinCnt() const { return _gameData.coinCnt; }
    void SetCoinCnt(std::int32_t v); // saves, then notifies "CoinCount"
    // Adds `coins` (held at the 32-bit limit) and stores `value` under `key` in the
    // same write as the record, so a crash keeps both or neither; then notifies
    // "CoinCount". False when the write failed (both stay held in memory and go
    // out with the next write). Purchases use it to keep their ledger.
    bool AddCoinsWith(std::int32_t coins, std::string_view key, std::string_view value);
    std::int32_t LifeCnt() const { return _gameData.lifeCnt; }
    void SetLifeCnt(std::int32_t v); // never stores more than 5
    UtcTime LifeDate() const { return _gameData.lifeDate; }
    void SetLifeDate(UtcTime v);
    // Both at once, in one save: a refill that stored its count but not its moved date would
    // grant the same lives again on the next start.
    void SetLives(std::int32_t count, UtcTime date);
    std::int32_t BlitzRank() const { return _gameData.blitzRank; }
    void SetBlitzRank(std::int32_t v);
    bool IsSfxMute() const override { return _gameData.isSfxMute; }
    void SetIsSfxMute(bool v); // muting stops every playing effect
    bool IsBgmMute() const override { return _gameData.isBgmMute; }
    void SetIsBgmMute(bool v); // muting stops the music, unmuting starts the screen's music
    bool IsHapticOff() const { return _gameData.isHapticOff; }
    void SetIsHapticOff(bool v);

    // ---- per-game counters: notify, never saved ----
    std::int32_t Score() const { return score; }
    void SetScore(std::int32_t v); // notifies "Score"
    std::int32_t Combo() const { return combo; }
    void SetCombo(std::int32_t v); // notifies "Combo"
    std::int32_t MoveCount() const { return moveCnt; }
    void SetMoveCount(std::int32_t v); // notifies "MoveCount"

    // ---- change notification ----
    // A listener is known by the name of its handler (for example
    // "SetCoinCountText"): a change with keyword K reaches every handler whose
    // name contains K (case-sensitive). Adding the same handler twice makes it
    // run twice. `owner` tells apart equal names of different objects.
    void AddEvent(std::string handlerName, std::function<void(std::int32_t)> handler,
                  const void* owner = nullptr);
    // Removes the most recent registration with this name (and owner).
    void RemoveEvent(std::string_view handlerName, const void* owner = nullptr);
    int EventCount() const { return static_cast<int>(_event.size()); }

private:
    struct Handler {
        std::string name;
        const void* owner;
        std::function<void(std::int32_t)> fn;
    };
    // Walks the registrations in order, re-reading the list at every step so a
    // handler that adds or removes handlers changes the rest of the walk.
    void Notify(std::string_view keyword, const std::int32_t& value);

    void MoveOldCopiesOutOfTheStore();
    // Reports the first failed save of a run of them, and the first save after; passes `ok` on.
    bool Saved(bool ok);

    gt::IPrefs& _prefs;
    Clock _clock;
    bool _saveFailing = false;
    std::vector<std::shared_ptr<const Handler>> _event;
    std::int32_t score = 0;
    std::int32_t combo = 0;
    std::int32_t moveCnt = 0;
};
