// One headless game in a world of its own: the deterministic backend, the main
// scene and, when asked, the bot, stepped one frame at a time; its games can be
// recorded, or a recorded game played back in it. Several can run side by side
// on one thread or on several (each on the thread that made it), and each gives
// the same game for the same seed.
//
// Lifetime: owns its world and everything in it; a game is built, stepped and
// destroyed on one thread.
#pragma once
#include "app/Bot.hpp"
#include "app/Options.hpp"
#include "app/PlayerStore.hpp"
#include "platform/World.hpp"
#include "platform/headless/InputScript.hpp"
#include "replay/ReplayFile.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gt {
class HeadlessBackend;
class RecordedAudio;
} // namespace gt
namespace replay {
class Playback;
class Recorder;
} // namespace replay
class Assembly;
class Bot;
class SceneDirector;
class GameManager;

class HeadlessGame {
public:
    struct Settings {
        Options::Mode mode = Options::Mode::Blitz;
        std::uint64_t seed = 1;
        bool bot = true;
        Bot::Strategy botStrategy = Bot::Strategy::Simple;
        bool sound = true;         // false: no sound manager at all (simulations); the game plays the same
        bool effects = true;       // false: no effect pools at all (--no-fx)
        bool drawing = false;      // a renderer and textures, for screenshots (--draw)
        int width = 0, height = 0; // 0: the backend's default
        bool tempPrefs = false;
        std::string prefsDir;   // the record and the services' files here, kept (--prefs-dir)
        std::string popup;      // opened once the scene is up (--popup)
        std::string faultPoint; // test-only (--fault-point)
        float blitzSeconds = 0; // 0: the game's own minute
        std::optional<gt::InputScript> script;
        // Where the run starts: a game of `mode` by default, or the title or the lobby.
        Options::Scene scene = Options::Scene::Game;
        double titleWaitLimit = 10.0;
        // Records every game played; each finished or left game is handed here.
        std::function<void(const replay::Replay&)> recorded;
        // Plays this recording back instead (its mode, seed and settings; no bot,
        // no script), stopping at the first difference or after `maxSteps` steps
        // (0: no cap).
        std::optional<replay::Replay> playback;
        std::uint64_t maxSteps = 0;
    };

    explicit HeadlessGame(Settings settings);
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // False when the backend or the record's store could not start (the reason was logged).
    bool Ok() const;
    // One frame, drawn when `draw` is set (screenshots).
    void Step(bool draw = false);
    bool SavePng(const std::string& path) const;
    // The game has ended: its result popup is open.
    bool Ended();
    // "score=<n> moves=<n> turns=<n> ended=<0|1>".
    std::string Summary();
    // "coins=<n> bgmMute=<0|1> sfxMute=<0|1> hapticOff=<0|1> musicPlaying=<n>
    // pendingPurchases=<n> name=<name>" (--print-player).
    std::string PlayerLine();

    gt::World& World() { return _world; }
    // The backend, for scripted input; the player record's folder (empty: in memory).
    gt::HeadlessBackend& Backend() { return *_backend; }
    const std::string& PrefsFolder() const;
    SceneDirector* Scenes() const { return _director.get(); }
    Assembly* Game() const { return _game.get(); }
    // The game asked to quit (the title's outdated build or network error).
    bool QuitAsked() const { return _quitAsked; }
    // The addresses the game asked the system to open, in order.
    const std::vector<std::string>& OpenedUrls() const;
    GameManager& Board();
    // Leaves the game on the board and starts a new one, as the dev keys and the lobby do.
    void StartGame(eGameMode mode);
    // Leaves the game on the board and starts one of the settings' mode from
    // `seed`, as a fresh HeadlessGame of that seed would, with a fresh bot.
    void NewGame(std::uint64_t seed);
    // The bot, when one plays.
    const Bot* Player() const { return _bot.get(); }
    // Null unless recording or playing back.
    replay::Recorder* Recorder() const { return _recorder.get(); }
    replay::Playback* Playback() const { return _playback.get(); }

private:
    gt::World _world; // first: everything below lives in it
    Settings _settings;
    std::unique_ptr<gt::HeadlessBackend> _backend;
    PlayerStore _store; // the record: in memory, or in the backend's temporary folder
    std::unique_ptr<gt::RecordedAudio> _audio;
    std::unique_ptr<Assembly> _game;
    std::unique_ptr<SceneDirector> _director;
    bool _quitAsked = false;
    std::unique_ptr<Bot> _bot;
    std::unique_ptr<replay::Recorder> _recorder;
    std::unique_ptr<replay::Playback> _playback;
};
