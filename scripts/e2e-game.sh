#!/usr/bin/env bash
# A whole Blitz game in the real program on a virtual display, played with
# scripted input: xdotool drags over the board, the pause (P) and its resume
# (Escape), the result popup, a click on its retry, and the retried game to its
# own result. The full form runs at 9:16 and at 9:21 and saves window
# screenshots of the Ready announcement, the HUD, the pause popup and the result
# popup; --short (the test command's form) plays one shorter game at 9:16 and
# takes no pictures.
#
# Usage: scripts/e2e-game.sh [--short] [--program PATH] [--out DIR]
# Exits non-zero when a step did not happen (each failure is named).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

short=0
program="$GEMTIDE_BUILD_ROOT/release/gemtide"
out="$GEMTIDE_ROOT/out/e2e-game"
while [ $# -gt 0 ]; do
  case "$1" in
    --short) short=1 ;;
    --program) program="$2"; shift ;;
    --out) out="$2"; shift ;;
    *) echo "unknown option $1 (see the script's head)" >&2; exit 2 ;;
  esac
  shift
done
[ -x "$program" ] || { echo "no program at $program (build it first)" >&2; exit 2; }
if [ "$short" -eq 1 ]; then
  gemtide_ensure_packages xvfb xauth xdotool || exit 1
else
  gemtide_ensure_packages xvfb xauth xdotool x11-apps || exit 1
fi
mkdir -p "$out"
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

# Runs inside the virtual display: one game window of <W>x<H> points, named <tag>.
play() {
  local tag="$1" width="$2" height="$3" seconds="$4" shots="$5"
  local log="$out/$tag.log"
  local home
  home=$(mktemp -d)
  env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy HOME="$home" "$program" --mode blitz --seed 5 \
    --size "${width}x${height}" --temp-prefs --blitz-seconds "$seconds" --quit-after $((seconds * 2 + 40)) \
    > "$log" 2>&1 &
  local pid=$!
  local win=""
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name gemtide 2>/dev/null | head -1)
    [ -n "$win" ] && break
    sleep 0.1
  done
  if [ -z "$win" ]; then
    fail "$tag: no game window"; kill "$pid" 2>/dev/null; wait "$pid"; rm -rf "$home"; return
  fi
  xdotool windowfocus --sync "$win" 2>/dev/null || true

  shot() { # <name>: the window as it is now (turned into a PNG after the run)
    [ "$shots" -eq 1 ] || return 0
    xwd -id "$win" -silent > "$out/$tag-$1.xwd" || fail "$tag: no screenshot $1"
  }
  count() { grep -c "$1" "$log"; }
  # Window points of board cell (x, y): the 8 columns and one spare fit the
  # width in whole rows of height (both windows are portrait areas), the
  # camera centred on the board.
  local rows=$((height * 9 / width))
  cellx() { echo $(((2 * width * rows + (4 * $1 - 14) * height) / (4 * rows))); }
  celly() { echo $(((2 * height * rows - (4 * $1 - 16) * height) / (4 * rows))); }
  drag() { # <x> <y> <dx> <dy>: a drag of a cell and a half from cell (x, y)
    local ax ay bx by
    ax=$(cellx "$1"); ay=$(celly "$2")
    bx=$((ax + $3 * 3 * height / rows / 2)); by=$((ay - $4 * 3 * height / rows / 2))
    xdotool mousemove --window "$win" "$ax" "$ay" mousedown 1 \
      mousemove --window "$win" $(((ax + bx) / 2)) $(((ay + by) / 2)) \
      mousemove --window "$win" "$bx" "$by" mouseup 1
  }
  wait_for() { # <pattern> <count> <seconds>
    local i
    for i in $(seq $(($3 * 10))); do
      [ "$(count "$1")" -ge "$2" ] && return 0
      sleep 0.1
    done
    return 1
  }

  # A window that opens without the focus pauses at once (a game is never lost
  # to a window in the background); the back key on the pause resumes it.
  sleep 0.4
  if [ "$(count "Game paused")" -gt "$(count "Game resumed")" ]; then
    xdotool key Escape
    wait_for "Game resumed" 1 5 || fail "$tag: the back key did not resume the game"
  fi
  sleep 0.2
  shot announce # Ready (or Go) over the new board
  sleep 2.5
  shot hud
  # Drags across the board, rightwards and upwards in turn, until some seconds
  # before the end: some line up three, the others slide back.
  local n=0 x y started=$SECONDS
  for y in 1 3 5 2 4 6 0 7; do
    for x in 0 2 4 6 1 3 5; do
      if [ $((n % 2)) -eq 0 ]; then drag "$x" "$y" 1 0; else drag "$x" "$y" 0 1; fi
      n=$((n + 1))
      sleep 0.3
      [ $((SECONDS - started)) -ge $((seconds - 7)) ] && break 2
    done
  done
  echo "$tag: $n drags"
  # Pause: the clock stops under the popup; Escape (the back key) resumes.
  local paused resumed
  paused=$(count "Game paused"); resumed=$(count "Game resumed")
  xdotool key p
  wait_for "Game paused" $((paused + 1)) 5 || fail "$tag: P did not pause the game"
  sleep 0.8 # the popup rises into place
  shot pause
  xdotool key Escape
  wait_for "Game resumed" $((resumed + 1)) 5 || fail "$tag: Escape did not resume the game"
  # The game ends by its clock: the end announcement, the remaining items, the result.
  if ! wait_for "ResultPopup Enter" 1 $((seconds + 30)); then
    fail "$tag: the game never reached its result"
  else
    sleep 1.2 # the popup rises into place
    shot result
    # Retry: the button in the middle of the popup's lower part (canvas 0, -188).
    xdotool mousemove --window "$win" $((width / 2)) $((height / 2 + 188 * width / 720)) click 1
    wait_for "ResultPopup Enter" 2 $((seconds + 30)) ||
      fail "$tag: retry did not start a game that reached its own result"
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  grep -E "ResultPopup Enter|Game paused|Game resumed|No sound device|Leaderboard" "$log" | sed "s/^/$tag: /"
  local f
  for f in "$out/$tag"-*.xwd; do
    [ -e "$f" ] || continue
    python3 "$GEMTIDE_ROOT/scripts/xwd2png.py" "$f" "${f%.xwd}.png" && rm -f "$f" && echo "saved ${f%.xwd}.png"
  done
  rm -rf "$home"
}
export -f play fail

run_display() { # <tag> <W> <H> <seconds> <shots>: one game on a display of its own
  env -u SDL_VIDEODRIVER timeout 300 xvfb-run -a -s "-screen 0 1000x1000x24" \
    bash -c "$(declare -f play fail); out='$out'; program='$program'; GEMTIDE_ROOT='$GEMTIDE_ROOT'; failures=0;
             play $*; exit \$failures" || failures=$((failures + 1))
}

if [ "$short" -eq 1 ]; then
  run_display short-9x16 450 800 10 0
else
  run_display game-9x16 450 800 20 1
  run_display game-9x21 360 840 20 1
fi
[ "$failures" -eq 0 ] && echo "the game went from Ready to its result and through a retry" || exit 1
