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
    s.lock = gt::PrefsFolderLock::Acquire(folder, &why);
    if (!s.lock) {
        s.error = why + "; close it first, or start with --temp-prefs to play on a copy that is not saved";
        return s;
    }
    auto file = std::make_unique<gt::FilePrefs>(folder);
    file->RemoveLeftoverTemporaries();
    s.prefs = std::move(file);
    return s;
}
