// Command-line parsing and the help text.
#include "app/Options.hpp"

#include "board/BoardTypes.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fmt/format.h>

namespace {

// Turns the argument list into an Options value in two stages. A loop reads the arguments in
// order, converting and range-checking each value as it goes; the rules after the loop then refuse
// combinations that do not belong together, whatever order they were typed in. The first problem
// ends the parse with a message in `error`, and the half-filled options come back with it, so a
// caller has to look at `error` first. HeadlessFrames, GameMode and StartScene work on the
// finished fields, so defaults that depend on several options are settled there and not while
// parsing.
template <typename T> bool ToNumber(const std::string& s, T* out) {
    // strtod turns an empty string into 0 with `end` on the terminator, so without this test an
    // empty value would pass as zero.
    if (s.empty()) return false;
    if constexpr (std::is_floating_point_v<T>) {
        char* end = nullptr;
        const double v = std::strtod(s.c_str(), &end);
        // Leftover characters mean trailing text: "1.5s" stops at the s and is refused. strtod
        // also reads "nan" and "inf"; the range checks in ParseOptions rely on isfinite here,
        // because NaN is neither below a lower bound nor above an upper one.
        if (*end != '\0' || !std::isfinite(v)) return false;
        *out = static_cast<T>(v);
        return true;
    } else {
        // from_chars takes no leading space or plus sign, and no minus for an unsigned type, so a
        // seed of "-1" is refused instead of wrapping. A number too big for T sets `ec`; `p` short
        // of the end means trailing text, as in "12x".
        const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
        return ec == std::errc{} && p == s.data() + s.size();
    }
}

// Splits at the first x: "720x1280" gives 720 and 1280, while "7x2x3" leaves "2x3" as the height,
// which ToNumber refuses. The numbers are stored before their range is tested, so a false result
// can still have changed `w` and `h`.
bool ParseSize(const std::string& s, int* w, int* h) {
    const auto x = s.find('x');
    if (x == std::string::npos) return false;
    return ToNumber(s.substr(0, x), w) && ToNumber(s.substr(x + 1), h) && *w >= 16 && *h >= 16 &&
           *w <= 8192 && *h <= 8192;
}

} // namespace

// A frame count wins over the seconds when both are set. The optional is tested, not its number,
// so a count of 0 is respected too.
std::uint64_t Options::HeadlessFrames() const {
    if (frames) return *frames;
    // Rounds to the nearest frame: 1.5 seconds give 90, and 0.01 gives 0.6, which becomes 1. The
    // max keeps negative seconds from turning into a huge unsigned count.
    return static_cast<std::uint64_t>(std::llround(std::max(0.0, seconds) * 60.0));
}

// Every mode but Blitz maps to Endless, so a further Mode value needs its own case here.
eGameMode Options::GameMode() const {
    return mode == Mode::Blitz ? eGameMode::Blitz : eGameMode::Endless;
}

// The explicit scene is tested first, so "--mode endless --scene title" still opens the title.
Options::Scene Options::StartScene() const {
    if (scene != Scene::Default) return scene;
    // `mode` holds Blitz even when nobody asked for it; only `modeGiven` tells a typed "--mode
    // blitz" from no option at all.
    if (dev || modeGiven || headless) return Scene::Game;
    return Scene::Title;
}

// A repeated option overwrites its earlier value: "--seed 1 --seed 2" ends with 2. A check on one
// value belongs in its branch; a check between options belongs after the loop, where both are
// known.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    // Returns a copy of `r` with the message in it, so a refusal is a single return statement. The
    // message must not be empty, since an empty `error` means success.
    auto fail = [&](std::string why) {
        r.error = std::move(why);
        return r;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves `i` onto the value, and the loop's own increment then steps past it. The next
        // argument is taken as it stands, even if it starts with dashes. At the end of the list
        // `i` and `out` stay untouched.
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) return false;
            *out = args[++i];
            return true;
        };
        std::string v;
        // Sets a flag without ending the parse, so a bad argument after it is still reported as an
        // error.
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--prefs-dir") {
            // An empty name is refused because the rules after the loop read an empty string as
            // "not given".
            if (!value(&o.prefsDir) || o.prefsDir.empty()) return fail("--prefs-dir needs a folder");
        } else if (a == "--popup") {
            // The names are spelled out here, in the message and in the help text; a new popup has
            // to be added to all three.
            if (!value(&o.popup) || (o.popup != "shop" && o.popup != "settings" && o.popup != "moregames"))
                return fail("--popup needs shop, settings or moregames");
        } else if (a == "--print-player") {
            o.printPlayer = true;
        } else if (a == "--fault-point") {
            if (!value(&o.faultPoint) || o.faultPoint != "after-credit-saved")
                return fail("--fault-point needs after-credit-saved");
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--no-vsync") {
            o.vsync = false;
        } else if (a == "--draw") {
            o.draw = true;
        } else if (a == "--no-fx") {
            o.effects = false;
        } else if (a == "--dev") {
            o.dev = true;
        } else if (a == "--blitz-seconds") {
            // Both bounds are allowed. Since 0 cannot be typed, it stays free to mean the game's
            // own length.
            if (!value(&v) || !ToNumber(v, &o.blitzSeconds) || o.blitzSeconds < 1 || o.blitzSeconds > 600)
                return fail("--blitz-seconds needs seconds from 1 to 600");
        } else if (a == "--temp-prefs") {
            o.tempPrefs = true;
        } else if (a == "--scene") {
            // Scene::Default has no name on the command line, so any other value after the loop
            // proves that --scene was given.
            if (!value(&v)) return fail("--scene needs title, lobby or game");
            if (v == "title")
                o.scene = Options::Scene::Title;
            else if (v == "lobby")
                o.scene = Options::Scene::Lobby;
            else if (v == "game")
                o.scene = Options::Scene::Game;
            else
                return fail(fmt::format("--scene: '{}' is not title, lobby or game", v));
        } else if (a == "--mode") {
            o.modeGiven = true;
            if (!value(&v)) return fail("--mode needs blitz or endless");
            if (v == "blitz")
                o.mode = Options::Mode::Blitz;
            else if (v == "endless")
                o.mode = Options::Mode::Endless;
            else
                return fail(fmt::format("--mode: '{}' is neither blitz nor endless", v));
        } else if (a == "--seed") {
            std::uint64_t s = 0;
            // Parsed into a plain integer first; assigning it to the optional is what marks the
            // seed as given, so "--seed 0" differs from no seed.
            if (!value(&v) || !ToNumber(v, &s)) return fail("--seed needs a whole number");
            o.seed = s;
        } else if (a == "--seconds") {
            if (!value(&v) || !ToNumber(v, &o.seconds) || o.seconds < 0 || o.seconds > Options::MaxSeconds)
                return fail(fmt::format("--seconds needs a number from 0 to {} (a day of game time)",
                                        Options::MaxSeconds));
        } else if (a == "--frames") {
            std::uint64_t n = 0;
            // MaxFrames is MaxSeconds at 60 frames a second, 86400 * 60 = 5184000. Change the two
            // together, or the two ways of giving a length get different limits.
            if (!value(&v) || !ToNumber(v, &n) || n > Options::MaxFrames)
                return fail(fmt::format("--frames needs a whole number from 0 to {} (a day of game time)",
                                        Options::MaxFrames));
            o.frames = n;
        } else if (a == "--screenshot") {
            if (!value(&o.screenshot) || o.screenshot.empty()) return fail("--screenshot needs a file name");
        } else if (a == "--screenshot-every") {
            // Takes two values, the count and then the folder, so "--screenshot-every 60 shots"
            // uses up three arguments. A count of 0 is refused because 0 means the option is off.
            if (!value(&v) || !ToNumber(v, &o.screenshotEvery) || o.screenshotEvery == 0)
                return fail("--screenshot-every needs a frame count and a folder");
            if (!value(&o.screenshotDir) || o.screenshotDir.empty())
                return fail("--screenshot-every needs a frame count and a folder");
        } else if (a == "--script") {
            if (!value(&o.script) || o.script.empty()) return fail("--script needs a file name");
        } else if (a == "--save-stress") {
            o.saveStress = true;
        } else if (a == "--saves") {
            std::uint64_t n = 0;
            if (!value(&v) || !ToNumber(v, &n) || n == 0) return fail("--saves needs a count > 0");
            o.saves = n;
        } else if (a == "--check-record") {
            o.checkRecord = true;
        } else if (a == "--size") {
            if (!value(&v) || !ParseSize(v, &o.width, &o.height))
                return fail("--size needs WIDTHxHEIGHT, e.g. 720x1280");
        } else if (a == "--ui-gallery") {
            // Only a missing argument is refused here; the page name is not compared with the list
            // in the message.
            if (!value(&o.gallery))
                return fail("--ui-gallery needs a page: lobby, popup, announce, art, shop, purchase, "
                            "settings or moregames");
        } else if (a == "--record") {
            if (!value(&o.record) || o.record.empty()) return fail("--record needs a file name");
        } else if (a == "--replay") {
            if (!value(&o.replay) || o.replay.empty()) return fail("--replay needs a file name");
        } else if (a == "--watch") {
            o.watch = true;
        } else if (a == "--quit-after") {
            // 0 stands for "not given", here and for --max-fps, so neither option accepts it; the
            // last rule below relies on that.
            if (!value(&v) || !ToNumber(v, &o.quitAfter) || o.quitAfter <= 0)
                return fail("--quit-after needs seconds > 0");
        } else if (a == "--max-fps") {
            // `maxFps` is an int, so "59.5" is refused: the conversion stops at the point and
            // leaves text over.
            if (!value(&v) || !ToNumber(v, &o.maxFps) || o.maxFps < 1 || o.maxFps > 1000)
                return fail("--max-fps needs frames a second, 1 to 1000");
        } else {
            return fail(fmt::format("unknown option '{}' (see --help)", a));
        }
    }
    if (o.saveStress || o.checkRecord) {
        if (o.saveStress && o.checkRecord) return fail("--save-stress and --check-record are separate runs");
        // Counts the raw arguments instead of testing every other option: "--save-stress" alone is
        // 1 and "--save-stress --saves 5" is 3, so anything added, even a repeated flag, breaks
        // the count. "--check-record --saves 5" is also 3 and needs the second test.
        if (args.size() != (o.saves ? 3u : 1u) || (o.saves && !o.saveStress))
            return fail("--save-stress [--saves N] and --check-record take no other options");
        return r;
    }
    if (o.saves) return fail("--saves is for --save-stress");
    // "--scene game" passes, as it asks for what --dev does anyway.
    if (o.dev && o.scene != Options::Scene::Default && o.scene != Options::Scene::Game)
        return fail("--dev starts a game; it takes no --scene title or lobby");
    // Stands before the window and headless rules and returns on its own, so those are not applied
    // to a replay. Seed and frames are optionals, so a typed 0 counts as given.
    if (!o.replay.empty()) {
        // The recording decides the game; the run ends with it.
        if (o.bot || o.seed || !o.script.empty() || o.frames || !o.record.empty() || o.tempPrefs ||
            !o.screenshot.empty() || o.screenshotEvery || o.draw || o.dev || !o.popup.empty() ||
            o.scene != Options::Scene::Default)
            return fail("--replay plays the recorded game: --bot, --seed, --script, --frames, --record, "
                        "--temp-prefs, --draw, screenshots, --dev, --popup and --scene do not go with it");
        if (o.watch && o.headless)
            return fail("--watch shows the replay in the window; it excludes --headless");
        return r;
    }
    if (o.watch) return fail("--watch needs --replay FILE");
    // `frames` is tested for presence, so even "--frames 0" needs --headless.
    if (!o.headless) {
        if (!o.screenshot.empty() || o.screenshotEvery || !o.script.empty() || o.frames || o.draw)
            return fail("--screenshot, --screenshot-every, --script, --frames and --draw need --headless");
        if (!o.prefsDir.empty() || o.printPlayer)
            return fail("--prefs-dir and --print-player need --headless");
    } else if (o.quitAfter > 0 || o.maxFps > 0) {
        return fail("--quit-after and --max-fps are for the window; a headless run ends after --seconds or "
                    "--frames");
    }
    return r;
}

// Limits and defaults stand here as plain digits, such as 86400 and 5184000, and do not follow the
// constants in Options; a changed limit has to be edited here as well.
std::string HelpText() {
    // A raw string: line breaks and quotes print as typed. It ends at the first closing
    // parenthesis directly followed by a double quote, so that pair must not appear in the text.
    return R"(gemtide - a match-three game

Play in a window (the title screen, then the lobby):
  gemtide [--scene title|lobby|game] [--mode blitz|endless] [--dev] [--seed N] [--bot] [--size WxH]
          [--no-vsync] [--max-fps N] [--quit-after S] [--no-fx] [--temp-prefs] [--popup shop|settings|moregames]
          [--blitz-seconds S]

Replays:
  gemtide [--headless] --record FILE ...   record the game played (window or headless)
  gemtide --replay FILE [--watch]          play a recording back, headless (or watched in the window);
                                           exits with 1 at the first turn that differs, naming it

Run without a display:
  gemtide --headless [--scene title|lobby|game] [--mode blitz|endless] [--seed N] [--bot]
          [--seconds S | --frames N]
          [--screenshot FILE.png] [--screenshot-every K DIR] [--script FILE] [--size WxH] [--temp-prefs]
          [--draw] [--no-fx] [--prefs-dir DIR] [--popup shop|settings|moregames] [--print-player]
          [--blitz-seconds S]

Options:
  --help, -h              this text
  --version               print "gemtide <n>", n being the build number the start-up version check compares
  --scene title|lobby|game  where to start: the title screen (the window's default), the lobby, or a
                          game of --mode (the default of --mode, --dev and headless runs)
  --mode blitz|endless    the game to start (default blitz); the window then opens straight into it
  --dev                   the developer scene: a game at once and the developer keys below
  --seed N                seed of the game's random source (headless default 1; window: a fresh one)
  --bot                   let the built-in bot play
  --size WxH              window size in points (default 450x800) or headless size in pixels (default 720x1280)
  --no-vsync              window: do not wait for the display's refresh
  --max-fps N             window: draw at most N frames a second (the game still steps 60 times a second)
  --quit-after S          window: close by itself after S seconds (end-to-end checks)
  --no-fx                 no effects at all; the game plays exactly the same
  --dev                   window: the developer scene, whose key legend H shows and hides
  --blitz-seconds S       test: a Blitz game lasts S seconds instead of a minute (end-to-end checks)
  --headless              fixed 1/60 s steps, no window; prints "score=<n> moves=<n> turns=<n> ended=<0|1>"
                          (ended=1: the game reached its result, which ends the run early);
                          draws (off screen) only when a screenshot is asked for
  --seconds S             headless: simulated seconds to run (default 60, at most 86400)
  --frames N              headless: frames to run instead of --seconds (at most 5184000)
  --screenshot FILE.png   headless: write the last frame as PNG
  --screenshot-every K DIR  headless: write every K-th frame to DIR/frame_<n>.png
  --script FILE           headless: scripted input, one event a line:
                          "<frame> press|move|release <x> <y>", "<frame> key <name>" or "<frame> text <typed>"
  --temp-prefs            headless: store the player record in a temporary folder instead of memory;
                          window: play on a copy of the record in memory and save nothing (also the
                          way to start a second copy of the game while one is running)
  --ui-gallery PAGE       show an interface gallery page (lobby, popup, announce, art) instead of a game,
                          or one of the game's popups over a game (shop, purchase, settings, moregames);
                          headless: --frames (default 30) and --screenshot apply
  --draw                  headless: draw every frame off screen even without a screenshot (comparison)
  --prefs-dir DIR         headless: keep the record and the services' files (store, leaderboards) in DIR,
                          made when missing and kept, so a later run starts where this one ended
  --popup NAME            open the shop, the settings or the more-games popup once the game is up
  --print-player          headless: after the summary print "coins=<n> bgmMute=<0|1> sfxMute=<0|1>
                          hapticOff=<0|1> musicPlaying=<n> pendingPurchases=<n> name=<name>"
  --record FILE           write each game played as a replay (the second to FILE-2 ...); the window also
                          keeps the last 20 games in the replays folder of the per-user data folder
  --replay FILE           play FILE back and compare the board after every turn with the recorded one
  --watch                 with --replay: show the playback in the window

Checks of the record's safety (the player's prefs folder, as the window uses):
  gemtide --save-stress [--saves N]  change and save the record over and over, printing
                          "saved <n>" after each completed save, until killed (or N saves)
  gemtide --check-record  load the record and print "record <n>", "record none" or what is wrong
  --fault-point after-credit-saved  stop a purchase right after its coins are saved, before the
                          store consumes it: print "fault point after-credit-saved" and wait to be killed

In a game: drag a block onto a neighbour (or arrows move the focus, Space/Enter picks, an arrow
  swaps), P or Escape pauses; on popups Tab and Enter work the buttons, Escape closes the top one.
Developer keys (window, with --dev): 1 Blitz, 2 Endless, N new game, I toggle item making,
  B arm the bomb (Endless), F frame time read-out, H the key legend.
)";
}
