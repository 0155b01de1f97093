// Opening the player's store for a run: the folder lock, leftovers of an
// interrupted save, and the in-memory alternatives.
#include "app/PlayerStore.hpp"

#include "platform/Log.hpp"

PlayerStore OpenPlayerStore(const std::string& folder, eStoreUse use) {
    PlayerStore s;
    if (folder.empty() || use == eStoreUse::MemoryOnly) {
        s.prefs = std::make_unique<gt::MemoryPrefs>();
        return s;
    }
    if (use == eStoreUse::MemoryCopy) {
        s.prefs = std::make_unique<gt::MemoryPrefs>(gt::FilePrefs::ReadOnlyCopy(folder));
        gt::Log("Playing on a copy of the record in memory; nothing is saved to {}", folder);
        return s;
    }
    std::string why;
    gt::PrefsFolderLock::Refusal refusal{};
    s.lock = gt::PrefsFolderLock::Acquire(folder, &why, &refusal);
    if (!s.lock && refusal == gt::PrefsFolderLock::Refusal::Busy) {
        s.error = why + "; close it first, or start with --temp-prefs to play on a copy that is not saved";
        return s;
    }
    if (!s.lock) {
        // A folder that cannot even hold the lock cannot hold saves: play on, on a copy.
        gt::LogWarning("Prefs: {}; playing on a copy of the record in memory, nothing is saved", why);
        s.prefs = std::make_unique<gt::MemoryPrefs>(gt::FilePrefs::ReadOnlyCopy(folder));
        return s;
    }
    auto file = std::make_unique<gt::FilePrefs>(folder);
    file->RemoveLeftoverTemporaries();
    s.prefs = std::move(file);
    return s;
}
