// The save-stress run and its check, on the player's own prefs folder.
#include "app/SaveStress.hpp"

#include "app/PlayerStore.hpp"
#include "platform/Log.hpp"
#include "platform/sdl/SdlBackend.hpp"
#include "player/Data.hpp"

#include <chrono>
#include <limits>
#include <ostream>

// A record is computed from its save number alone, and SaveNumber inverts that: it takes the
// number from coinCnt, rebuilds the record and accepts it only when every compared member agrees.
// RunSaveStress continues from the number it finds in the store, and RunCheckRecord later reads
// the same folder and tells which save survived.
GameData StressRecord(std::uint32_t n) {
    using namespace std::chrono;
    GameData g;
    g.isSfxMute = (n & 1u) != 0;
    g.isBgmMute = (n & 2u) != 0;
    g.isHapticOff = (n & 4u) != 0;
    // The cast comes before the subtraction, so a remainder of 0 gives -1 and does not wrap as
    // unsigned: n = 13 gives 5, n = 14 gives -1.
    g.lifeCnt = static_cast<std::int32_t>(n % 7u) - 1; // -1 to 5, as the rules allow
    g.lifeDate = time_point_cast<UtcTicks>(sys_days(year(2024) / 1 / 1)) + UtcTicks(n) * 1'234'567;
    g.blitzRank = static_cast<std::int32_t>(n % 100'000u);
    g.coinCnt = static_cast<std::int32_t>(n);
    return g;
}

namespace {

// The save count a record stands for, or nothing when it is no save-stress record.
std::optional<std::uint32_t> SaveNumber(const GameData& g) {
    // A number above the int32 range would be stored as a negative coinCnt; it is refused here,
    // and the loop in RunSaveStress stops before reaching one.
    if (g.coinCnt < 0) return std::nullopt;
    const auto n = static_cast<std::uint32_t>(g.coinCnt);
    if (!(StressRecord(n) == g)) return std::nullopt;
    return n;
}

} // namespace

int RunSaveStress(const Options& o, std::ostream& out) {
    PlayerStore store = OpenPlayerStore(gt::SdlBackend::UserPrefsFolder(), eStoreUse::Own);
    if (!store.error.empty()) {
        gt::Log("gemtide: {}", store.error);
        return 1;
    }
    Data data(*store.prefs);
    data.LoadGameData();
    // A record that is no save-stress record also counts as 0, and the first save then replaces it
    // with number 1.
    std::uint32_t n = SaveNumber(data._gameData).value_or(0);
    out << "loaded " << n << std::endl;
    const std::uint64_t saves = o.saves.value_or(std::numeric_limits<std::uint64_t>::max());
    // Without a save limit the loop ends at a failed save or when n reaches the largest int32,
    // beyond which SaveNumber could not read the count back.
    for (std::uint64_t i = 0;
         i < saves && n < static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()); ++i) {
        ++n;
        data._gameData = StressRecord(n);
        if (!data.SaveGameData()) {
            out << "failed " << n << std::endl;
            return 1;
        }
        out << "saved " << n << std::endl; // endl: the line is out before the next save starts
    }
    return 0;
}

int RunCheckRecord(std::ostream& out) {
    const std::string folder = gt::SdlBackend::UserPrefsFolder();
    std::string why;
    // Holding the lock also proves that whoever wrote last is gone.
    const auto lock = gt::PrefsFolderLock::Acquire(folder, &why);
    if (!lock) {
        out << "record busy: " << why << std::endl;
        return 1;
    }
    gt::FilePrefs prefs(folder);
    // Settled before the key is looked up, so that a store set aside is reported as damage and
    // cannot pass for "record none" with exit code 0.
    if (!prefs.Writable() || !prefs.SetAsidePath().empty()) {
        out << "record damaged: the store " << (prefs.Writable() ? "was set aside" : prefs.Problem())
            << std::endl;
        return 1;
    }
    const std::optional<std::string> stored = prefs.GetString(Data::StoreKey);
    if (!stored) {
        out << "record none" << std::endl;
        return 0;
    }
    const GameDataRead read = ReadGameData(*stored, UtcNow());
    if (!read.Whole()) {
        out << "record damaged: " << *stored << std::endl;
        return 1;
    }
    const auto n = SaveNumber(read.data);
    if (!n) {
        out << "record foreign: " << *stored << std::endl;
        return 1;
    }
    out << "record " << *n << std::endl;
    return 0;
}
