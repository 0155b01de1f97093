// Where each local service keeps its files.
#include "services/LocalServices.hpp"

#include "services/leaderboard/GameServicesChoice.hpp"

#include <filesystem>

LocalServices::LocalServices(Settings settings, MainThreadPost post) : _panel(settings.adPanel) {
    const bool onDisk = !settings.folder.empty();
    const auto file = [&](const char* name) {
        return (std::filesystem::path(settings.folder) / name).string();
    };
    if (onDisk)
        _identity = std::make_unique<gt::FilePrefs>(settings.folder, IdentityFile);
    else
        _identity = std::make_unique<gt::MemoryPrefs>();
    // SQLite keeps a database named ":memory:" in memory only.
    GameServicesSetup boards;
    boards.identity = _identity.get();
    boards.local.databasePath = onDisk ? file(LeaderboardFile) : ":memory:";
    // Online boards keep their queue and the player's secret in files: only with a folder.
    boards.online.dataFolder = settings.folder;
    boards.addressOverride = onDisk ? settings.leaderboardServer : std::string();
    boards.onlineAllowed = onDisk;
    boards.post = post;
    boards.replayOfGame = settings.replayOfGame;
    _gameServices = MakeGameServices(std::move(boards));

    SandboxStore::Settings store;
    store.filePath = onDisk ? file(StoreFile) : std::string();
    store.region = settings.region;
    _store = std::make_unique<SandboxStore>(std::move(store), post);

    _adNetwork = std::make_unique<LocalAdNetwork>(settings.adNetwork, _panel);
}
