// The program's command line: playing in a window (the default) or running the
// game headless at a fixed step with a bot or a script, writing screenshots and a
// one-line summary. Kept apart from main() so the parsing can be tested.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class eGameMode : std::int32_t;

struct Options {
    enum class Mode { Blitz, Endless };
    // Where a run starts: the title (the window's default), the lobby, or straight
    // in a game of `mode` (headless runs, --mode, --dev).
    enum class Scene { Default, Title, Lobby, Game };

    bool help = false;
    bool version = false; // print the version the start-up check compares, and end
    bool headless = false;
    Mode mode = Mode::Blitz;
    bool modeGiven = false; // --mode was on the command line
    Scene scene = Scene::Default;
    // The developer scene: its keys (new games, item making, the bomb, the frame
    // read-out), its key legend on H (window), and a game of `mode` at once.
    bool dev = false;
    std::optional<std::uint64_t> seed; // none: a fresh seed per run (window play)
    bool bot = false;

    // Headless: how long to run (seconds of game time, or a frame count when set).
    double seconds = 60.0;
    std::optional<std::uint64_t> frames;
    std::string screenshot; // PNG of the last frame
    std::uint64_t screenshotEvery = 0;
    std::string screenshotDir; // frame_000123.png every screenshotEvery frames
    std::string script;        // scripted pointer and keys (see InputScript)
    int width = 0, height = 0; // headless pixels / window points; 0: the backend's default
    // Headless: keep the record in a fresh temporary folder, not in memory.
    // Window: play on a copy of the player's record in memory, saving nothing.
    bool tempPrefs = false;
    std::string gallery; // an interface gallery page instead of a game (lobby, popup, announce, art)
    bool draw = false;   // headless: draw every frame even without a screenshot (for comparison)
    bool effects = true; // off: no effects at all (--no-fx); the game plays the same
    // Headless: keep the record and the services' files in this folder (made when
    // missing, kept after the run), so a second run starts where the first ended.
    std::string prefsDir;
    // A popup to open once the main scene is up, as the lobby's buttons do:
    // "shop", "settings" or "moregames".
    std::string popup;
    // Headless: print a second line after the summary with the player's coins,
    // switches and name, and how many music tracks are playing.
    bool printPlayer = false;
    // Test-only: at this point of a purchase the program prints "fault point
    // <name>" and waits to be killed ("after-credit-saved": the coins and the
    // purchase's id are saved, the store has not been told to consume it).
    std::string faultPoint;

    // Test-only: change and save the player's record over and over, printing
    // "saved <n>" after each completed save (stops after `saves` saves, if set).
    bool saveStress = false;
    std::optional<std::uint64_t> saves;
    // Test-only: load the player's record and print what the save-stress run left.
    bool checkRecord = false;

    // Test-only: a Blitz game of this many seconds instead of a minute (0: the
    // game's own length), so an end-to-end check reaches the result quickly.
    double blitzSeconds = 0.0;

    // Replays: record the games played to this file (a later game of the same run
    // to FILE-2, FILE-3 ...); or play this recording back, headless unless watched.
    std::string record;
    std::string replay;
    bool watch = false;

    // Window: end by itself after this many wall-clock seconds (end-to-end checks).
    double quitAfter = 0.0;
    bool vsync = true;
    int maxFps = 0; // window: frames drawn a second at most; 0: one per step

    // The longest headless run: one day of game time.
    static constexpr double MaxSeconds = 86400.0;
    static constexpr std::uint64_t MaxFrames = 86400 * 60;

    // The number of frames a headless run steps at 1/60 s.
    std::uint64_t HeadlessFrames() const;
    eGameMode GameMode() const;
    // The scene the run opens with: --scene when given; else a game for --dev,
    // --mode and headless runs; else the title.
    Scene StartScene() const;
};

struct ParseResult {
    Options options;
    std::string error; // empty when the command line was understood
};

ParseResult ParseOptions(const std::vector<std::string>& args); // without the program name
std::string HelpText();
