#!/usr/bin/env bash
# The real program end to end on a virtual display, pressed like a player with
# xdotool: the title (on a fresh record and an empty raster cache), the lobby, a
# Blitz game (the built-in bot plays it, 20 s on the clock) to its result, back to the lobby (an
# interstitial advertisement may show; the back key closes it), the shop with one
# sandbox purchase, the settings and the more-games catalogue. A screenshot of
# each screen (720 x 1280, 9:16) goes to the output folder, with the start-up
# figures the program logged.
#   scripts/e2e-lobby.sh [PROGRAM]     (default: the release build; GEMTIDE_OUT: where to write)
# The window draws with SDL's software renderer, as a machine without a GPU does
# (GEMTIDE_E2E_RENDERER=default leaves SDL's choice: under Xvfb that is Mesa's
# software OpenGL, whose start-up alone takes a few hundred milliseconds).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

exe="${1:-$GEMTIDE_BUILD_ROOT/release/gemtide}"
out="${GEMTIDE_OUT:-$GEMTIDE_ROOT/out}/e2e"
[ -x "$exe" ] || { echo "e2e: no program at $exe"; exit 2; }
command -v xdotool > /dev/null || { echo "e2e: xdotool is not installed"; exit 2; }
mkdir -p "$out"
rm -f "$out"/*.png
log="$out/game.log"

# A display nobody uses, a framebuffer file to read screenshots from, and a
# home of our own: a first start with a new record and no cached rasters.
for n in $(seq 120 220); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break; done
display=":$n"
fb=$(mktemp -d)
home=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2> /dev/null && wait "$game_pid" 2> /dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null && wait "$xvfb_pid" 2> /dev/null
  rm -rf "$fb" "$home"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 720x1280x24 -fbdir "$fb" -nolisten tcp > "$out/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "$fb/Xvfb_screen0" ] && break; sleep 0.05; done

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
# Waits until the log has a line matching $1 (at least $3 of them, default 1), for $2 seconds.
wait_log() {
  local pattern="$1" seconds="$2" count="${3:-1}"
  local until=$((SECONDS + seconds))
  while [ "$SECONDS" -lt "$until" ]; do
    [ "$(grep -c -- "$pattern" "$log" 2> /dev/null)" -ge "$count" ] && return 0
    kill -0 "$game_pid" 2> /dev/null || return 1
    sleep 0.1
  done
  return 1
}
shot() { # <name>: the window's picture, after the screen has settled
  sleep "${2:-0.6}"
  python3 "$GEMTIDE_ROOT/scripts/xwd2png.py" "$fb/Xvfb_screen0" "$out/$1.png" 0 0 720 1280 &&
    echo "screenshot $out/$1.png"
}
# A press and release at window pixel x y (the window fills the 720 x 1280 screen).
click() {
  DISPLAY="$display" xdotool mousemove "$1" "$2" sleep 0.05 mousedown 1 sleep 0.08 mouseup 1
  sleep 0.25
}
key() { DISPLAY="$display" xdotool key "$1"; sleep 0.25; }
ads_seen() { grep -c "OnAdOpening" "$log" 2> /dev/null || true; }

renderer_env=(SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)
[ "${GEMTIDE_E2E_RENDERER:-software}" = software ] || renderer_env=()
start_ns=$(date +%s%N)
env -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER -u SDL_FRAMEBUFFER_ACCELERATION "${renderer_env[@]}" \
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" GEMTIDE_CACHE_DIR="$home/cache/gemtide" \
  DISPLAY="$display" SDL_AUDIODRIVER=dummy \
  "$exe" --size 720x1280 --seed 7 --bot --blitz-seconds 20 > "$log" 2>&1 &
game_pid=$!

# 1. The title: the version check answers, the play button shows.
wait_log "the title's first frame" 20 || fail "no title frame"
wait_log "packet.IsLastVersion = true" 20 || fail "the title's check did not say current"
shot 1-title 0.8
click 360 890 # PLAY

# 2. The lobby.
wait_log "the lobby's first frame" 10 || fail "no lobby after the play press"
shot 2-lobby 1.0

# 3. A Blitz game, played by the bot, to its result.
click 360 650 # BLITZ
sleep 4
shot 3-blitz 0.1
# The result popup loads the player's rank when it opens ("Load Success").
wait_log "Load Success\|Load Failed" 60 || fail "no result popup within 60 s of the game's start"
shot 4-result 1.5

# 4. Back to the lobby; an interstitial may cover it for a moment.
ads_before=$(ads_seen)
click 214 964 # LOBBY
sleep 1.5
if [ "$(ads_seen)" -gt "$ads_before" ]; then
  shot 5-interstitial 0.2
  key Escape
fi
shot 6-lobby-again 0.8

# 5. The shop and one sandbox purchase of the 100-coin pack.
click 436 1138 # SHOP
shot 7-shop 0.8
click 525 525 # the second pack's price (the first is not on sale in the sandbox)
shot 8-purchase-sheet 0.8
click 200 1164 # BUY on the store's sheet
shot 9-shop-bought 1.2
key Escape

# 6. Settings and more games, when this build has their popups.
click 284 1138 # SETTINGS
shot 10-settings 0.8
key Escape
click 588 1138 # MORE
shot 11-more-games 1.2
key Escape

kill -0 "$game_pid" 2> /dev/null || fail "the game ended by itself"
kill "$game_pid" 2> /dev/null
wait "$game_pid" 2> /dev/null
game_pid=""
echo "--- start-up figures (the program's own log)"
grep "Start-up:" "$log"
echo "--- from the shell: exec to the title's first frame log line is in the line above; the run took $((($(date +%s%N) - start_ns) / 1000000)) ms"
[ "$failures" -eq 0 ] && echo "e2e: every step reached" || { echo "e2e: $failures step(s) failed (log $log)"; exit 1; }
