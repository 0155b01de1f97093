// Where one run of the game keeps the player's record: the store in the per-user
// prefs folder, held by this copy of the game alone (a second copy is refused),
// or a copy of it in memory that saves nothing, or a store in memory only.
#pragma once
#include "platform/Prefs.hpp"
#include "platform/PrefsLock.hpp"

#include <memory>
#include <optional>
#include <string>

struct PlayerStore {
    std::optional<gt::PrefsFolderLock> lock; // held while the store is in use
    std::unique_ptr<gt::IPrefs> prefs;       // null when `error` is set
    std::string error;                       // why the run cannot go on
};

enum class eStoreUse {
    Own,        // the folder's store, locked for this run; refused when another copy holds it
    MemoryCopy, // a copy of the folder's store in memory; nothing is saved
    MemoryOnly, // an empty store in memory
};

PlayerStore OpenPlayerStore(const std::string& folder, eStoreUse use);
