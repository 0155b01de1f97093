// Where each local service keeps its files.
#include "services/LocalServices.hpp"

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
    LocalGameServices::Settings boards;
    boards.databasePath = onDisk ? file(LeaderboardFile) : ":memory:";
    _gameServices = std::make_unique<LocalGameServices>(boards, *_identity, post);

    SandboxStore::Settings store;
    store.filePath = onDisk ? file(StoreFile) : std::string();
    store.region = settings.region;
    _store = std::make_unique<SandboxStore>(std::move(store), post);

    _adNetwork = std::make_unique<LocalAdNetwork>(settings.adNetwork, _panel);
}
