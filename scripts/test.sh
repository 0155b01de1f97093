#!/usr/bin/env bash
# The whole check: installs what is missing, builds an optimised build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build, runs every test on both
# (the fuzz corpora among them), then runs the program end to end: headless with
# screenshots and the summary line, a screenshot to a full disk, the kill -9 loop
# on the record, and the real window under Xvfb (a whole short game played with
# xdotool to its result and a retry, a second copy beside it, and
# the sanitizer build). Exits non-zero on any failure.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

gemtide_ensure_packages || exit 1

OUT="${GEMTIDE_OUT:-$GEMTIDE_ROOT/out/test}"
mkdir -p "$OUT"
failures=()
summaries=()

step() { echo; echo "=== $*"; }
fail() { echo "FAILED: $*" >&2; failures+=("$*"); }

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Rasters the program and the tests make are cached in a folder of this run, not the user's.
GEMTIDE_CACHE_DIR="$(mktemp -d)"
export GEMTIDE_CACHE_DIR
GEMTIDE_HOMES="$(mktemp -d)"
trap 'rm -rf "$GEMTIDE_CACHE_DIR" "$GEMTIDE_HOMES"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# A test that fails is run once more on its own. One that then passes is named in the
# summary as unsteady (a fault of the test or of the code to be found, not a pass to forget);
# one that fails twice fails the check.
run_ctest() {
  local name="$1"
  local log="$OUT/ctest-$name.log"
  step "ctest ($name)"
  ctest --test-dir "$GEMTIDE_BUILD_ROOT/$name" --output-on-failure -j "$GEMTIDE_JOBS" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  summaries+=("ctest $name: $(grep -E 'tests passed|tests failed' "$log" | tail -1)")
  [ "$rc" -eq 0 ] && return
  local failed
  failed=$(awk '/^The following tests FAILED:/ { on = 1; next } on && $2 == "-" { print $3 }' "$log" | tr '\n' ' ')
  step "ctest ($name): the failed tests once more, one at a time: $failed"
  ctest --test-dir "$GEMTIDE_BUILD_ROOT/$name" --rerun-failed --output-on-failure -j 1 2>&1 |
    tee "$OUT/ctest-$name-again.log"
  if [ "${PIPESTATUS[0]}" -eq 0 ]; then
    summaries+=("UNSTEADY ($name): failed, then passed when run alone: $failed")
  else
    fail "ctest ($name)"
  fi
}

step "include directions"
"$GEMTIDE_ROOT/scripts/check-includes.sh" || fail "include directions"

step "build (release)"
if gemtide_build release RelWithDebInfo -DGEMTIDE_SANITIZE=OFF; then
  run_ctest release
else
  fail "build (release)"
fi

step "build (asan + ubsan)"
if gemtide_build asan RelWithDebInfo -DGEMTIDE_SANITIZE=ON; then
  run_ctest asan
else
  fail "build (asan + ubsan)"
fi

# Headless: the summary line is well formed, the same seed gives the same line,
# and the screenshot is a PNG.
headless_check() {
  local build="$1" mode="$2" seconds="$3"
  local exe="$GEMTIDE_BUILD_ROOT/$build/gemtide"
  [ -x "$exe" ] || { fail "headless $mode ($build): no program"; return; }
  step "headless $mode ($build, ${seconds}s)"
  local shot="$OUT/headless-$build-$mode.png"
  local a b
  a=$("$exe" --headless --mode "$mode" --seed 7 --bot --seconds "$seconds" --screenshot "$shot") ||
    { fail "headless $mode ($build) exited with an error"; return; }
  b=$("$exe" --headless --mode "$mode" --seed 7 --bot --seconds "$seconds" --screenshot "$shot.again.png") ||
    { fail "headless $mode ($build) second run exited with an error"; return; }
  echo "$a"
  [[ "$a" =~ ^score=[0-9]+\ moves=[0-9]+\ turns=[0-9]+\ ended=[01]$ ]] || fail "headless $mode ($build): summary line '$a'"
  [ "$a" = "$b" ] || fail "headless $mode ($build): same seed, different lines: '$a' / '$b'"
  [ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] ||
    fail "headless $mode ($build): $shot is not a PNG"
  rm -f "$shot.again.png"
  # A game is a pure function of its seed: not drawing (no screenshot), drawing
  # every frame and switching effects off all give the same line.
  local plain drawn nofx
  plain=$("$exe" --headless --mode "$mode" --seed 7 --bot --seconds "$seconds") ||
    { fail "headless $mode ($build) without drawing exited with an error"; return; }
  nofx=$("$exe" --headless --mode "$mode" --seed 7 --bot --seconds "$seconds" --no-fx) ||
    { fail "headless $mode ($build) --no-fx exited with an error"; return; }
  [ "$plain" = "$a" ] || fail "headless $mode ($build): without drawing '$plain', with a screenshot '$a'"
  [ "$nofx" = "$a" ] || fail "headless $mode ($build): --no-fx '$nofx', with effects '$a'"
  if [ "$build" = release ]; then
    drawn=$("$exe" --headless --mode "$mode" --seed 7 --bot --seconds "$seconds" --draw) ||
      { fail "headless $mode ($build) --draw exited with an error"; return; }
    [ "$drawn" = "$a" ] || fail "headless $mode ($build): --draw '$drawn', without drawing '$a'"
  fi
}

headless_check release blitz 30
headless_check release endless 30
headless_check asan blitz 10

# Replays: a recorded bot game of each mode replays as recorded, a copy with one
# turn's board hash changed fails naming that turn, every golden replay replays
# unchanged, and the online verifier accepts a recording and names a tampered one.
replay_check() {
  local exe="$GEMTIDE_BUILD_ROOT/release/gemtide" verify="$GEMTIDE_BUILD_ROOT/release/gemtide-verify"
  [ -x "$exe" ] && [ -x "$verify" ] || { fail "replays: no programs"; return; }
  step "replays"
  local mode out
  for mode in blitz endless; do
    local rec="$OUT/replay-$mode.replay" bad="$OUT/replay-$mode-tampered.replay"
    "$exe" --headless --mode "$mode" --seed 9 --bot --seconds 400 --record "$rec" >/dev/null ||
      { fail "replays: recording a $mode game"; continue; }
    echo "$mode: $(wc -c < "$rec") bytes, $(grep -c ' turn ' "$rec") turns"
    out=$("$exe" --replay "$rec") || { fail "replays: $mode: $out"; continue; }
    echo "$out"
    # Turn 5's hash with its last digit changed.
    awk '$2 == "turn" && $3 == 5 { $4 = substr($4, 1, 15) (substr($4, 16) == "0" ? "1" : "0") } { print }' \
      "$rec" > "$bad"
    if out=$("$exe" --replay "$bad"); then
      fail "replays: $mode: a tampered replay passed: $out"
    else
      [[ "$out" == *"differs at turn 5:"* ]] || fail "replays: $mode: tampered replay, answer '$out'"
    fi
    out=$("$verify" --max-steps 1080000 < "$rec")
    [[ "$out" =~ ^verified\ mode=$mode\ score=[0-9]+\ steps=[0-9]+$ ]] || fail "replays: verifier on $mode: '$out'"
    out=$("$verify" --max-steps 1080000 < "$bad" 2>/dev/null)
    [ "$out" = "mismatch turn=5" ] || fail "replays: verifier on a tampered $mode game: '$out'"
  done
  local golden
  for golden in "$GEMTIDE_ROOT"/tests/replay/golden/*.replay; do
    out=$("$exe" --replay "$golden") || fail "golden replay $(basename "$golden"): $out"
  done
  echo "golden replays: $(ls "$GEMTIDE_ROOT"/tests/replay/golden/*.replay | wc -l) replayed unchanged"
}
replay_check

# The simulator: the same output whatever the number of workers, with both bots.
sim_check() {
  local sim="$GEMTIDE_BUILD_ROOT/release/gemtide-sim"
  [ -x "$sim" ] || { fail "simulator: no program"; return; }
  local mode games one four start
  for mode in blitz endless; do
    games=$([ "$mode" = blitz ] && echo 200 || echo 100)
    step "simulator: $mode, $games games per bot, --jobs 1 and 4"
    start=$(date +%s%N)
    one=$("$sim" --mode "$mode" --games "$games" --seed 3 --jobs 1 --bot all --csv "$OUT/sim-$mode-1.csv") ||
      { fail "simulator $mode --jobs 1"; continue; }
    echo "--jobs 1: $(( ($(date +%s%N) - start) / 1000000 )) ms"
    four=$("$sim" --mode "$mode" --games "$games" --seed 3 --jobs 4 --bot all --csv "$OUT/sim-$mode-4.csv") ||
      { fail "simulator $mode --jobs 4"; continue; }
    [ "$one" = "$four" ] || fail "simulator $mode: the summary depends on --jobs"
    cmp -s "$OUT/sim-$mode-1.csv" "$OUT/sim-$mode-4.csv" || fail "simulator $mode: the CSV depends on --jobs"
    echo "$one" | head -9
  done
}
sim_check

# What a simulation or a server pays per game: a 60-s Blitz game without drawing,
# set-up included (for the log; the figure depends on the machine).
if [ -x "$GEMTIDE_BUILD_ROOT/release/gemtide" ]; then
  step "headless blitz 60 s without drawing: wall time"
  start=$(date +%s%N)
  "$GEMTIDE_BUILD_ROOT/release/gemtide" --headless --mode blitz --seed 7 --bot --seconds 60 >/dev/null ||
    fail "headless blitz 60 s exited with an error"
  echo "$(( ($(date +%s%N) - start) / 1000000 )) ms on $(nproc) cores"
fi

# A screenshot to a full disk must fail, not report success over a cut-short file.
step "screenshot to a full disk"
if [ -x "$GEMTIDE_BUILD_ROOT/release/gemtide" ]; then
  full="$OUT/full-disk"
  mkdir -p "$full"
  # A tiny file system of its own, mounted in a private namespace (root or not).
  if unshare --user --map-root-user --mount true 2>/dev/null; then
    unshare --user --map-root-user --mount sh -c '
      mount -t tmpfs -o size=16k tmpfs "$1" || exit 3
      head -c 12000 /dev/zero > "$1/filler"
      "$2" --headless --seconds 1 --screenshot "$1/shot.png" >/dev/null 2>"$1/../full-disk.log"
      rc=$?
      [ ! -e "$1/shot.png" ] || exit 4
      exit $rc' sh "$full" "$GEMTIDE_BUILD_ROOT/release/gemtide"
    rc=$?
    if [ "$rc" -eq 1 ] && grep -q "No space left" "$OUT/full-disk.log"; then
      echo "refused: $(tail -1 "$OUT/full-disk.log")"
    else
      fail "screenshot to a full disk: exit code $rc ($(tail -1 "$OUT/full-disk.log" 2>/dev/null))"
    fi
  else
    echo "skipped: no private mount namespace here"
  fi
fi

# kill -9 at random moments while the program saves its record.
step "kill -9 loop (${GEMTIDE_KILLS:-200} kills)"
if [ -x "$GEMTIDE_BUILD_ROOT/release/gemtide" ]; then
  "$GEMTIDE_ROOT/scripts/kill-loop.sh" "$GEMTIDE_BUILD_ROOT/release/gemtide" "${GEMTIDE_KILLS:-200}" |
    tee "$OUT/kill-loop.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || fail "kill -9 loop"
  summaries+=("$(tr -s " \n" " " < "$OUT/kill-loop.log")")
fi

# With clang and libFuzzer installed, the fuzz targets are also built as fuzzers
# and replay their corpora (the game's builds replay them as tests in any case).
step "fuzz corpora under libFuzzer"
if gemtide_have_libfuzzer; then
  if gemtide_build_fuzzers > "$OUT/fuzz-build.log" 2>&1; then
    for t in "${GEMTIDE_FUZZ_TARGETS[@]}"; do
      "$GEMTIDE_BUILD_ROOT/fuzz/fuzz_$t" -runs=0 -dict="$GEMTIDE_ROOT/fuzz/dict/$t.dict" \
        "$GEMTIDE_ROOT/fuzz/corpus/$t" > "$OUT/fuzz-$t.log" 2>&1 ||
        { tail -20 "$OUT/fuzz-$t.log"; fail "fuzz corpus $t"; }
      echo "$t: $(grep -Eo 'INITED.*' "$OUT/fuzz-$t.log" | head -1)"
    done
  else
    tail -20 "$OUT/fuzz-build.log"
    fail "fuzz build"
  fi
else
  echo "skipped: clang-14 with libFuzzer is not installed (scripts/fuzz.sh installs it)"
fi

# The real program in a window on a virtual display, closing by itself (the game
# it recorded must replay headless as it was played); then a second copy, which
# must leave the first one's record alone.
window_run() { # <log> <program> [arguments...]
  local log="$1"
  shift
  env -u SDL_VIDEODRIVER timeout 120 xvfb-run -a -s "-screen 0 720x1280x24" "$@" > "$log" 2>&1
}
step "window under Xvfb"
if [ -x "$GEMTIDE_BUILD_ROOT/release/gemtide" ]; then
  # On a home of its own: the game it played is kept in the replays folder of
  # the per-user data folder, as every window game is.
  window_home=$(mktemp -d)
  if (unset XDG_DATA_HOME; HOME="$window_home" window_run "$OUT/window.log" "$GEMTIDE_BUILD_ROOT/release/gemtide" \
      --mode blitz --bot --quit-after 4 --record "$OUT/window.replay"); then
    tail -3 "$OUT/window.log"
    if out=$("$GEMTIDE_BUILD_ROOT/release/gemtide" --replay "$OUT/window.replay"); then
      echo "$out"
    else
      fail "window game replayed headless: $out"
    fi
    kept=("$window_home"/.local/share/Gemtide/Gemtide/replays/*.replay)
    if [ "${#kept[@]}" -eq 1 ] && [ -f "${kept[0]}" ] && cmp -s "${kept[0]}" "$OUT/window.replay"; then
      echo "the window kept its game in the data folder: ${kept[0]#"$window_home"/}"
    else
      fail "the window did not keep its game in the data folder (${kept[*]})"
    fi
    rm -rf "$window_home"
  else
    cat "$OUT/window.log"
    fail "window under Xvfb"
  fi

  step "a second copy of the game"
  home=$(mktemp -d)
  HOME="$home" "$GEMTIDE_BUILD_ROOT/release/gemtide" --save-stress > "$OUT/first-copy.log" 2>&1 &
  first=$!
  for _ in $(seq 50); do grep -q '^saved' "$OUT/first-copy.log" && break; sleep 0.1; done
  HOME="$home" window_run "$OUT/second-copy.log" "$GEMTIDE_BUILD_ROOT/release/gemtide" --quit-after 1
  rc=$?
  grep -q "another copy of the game" "$OUT/second-copy.log" && [ "$rc" -eq 1 ] ||
    { cat "$OUT/second-copy.log"; fail "a second copy was not refused (exit code $rc)"; }
  HOME="$home" window_run "$OUT/temp-copy.log" "$GEMTIDE_BUILD_ROOT/release/gemtide" --quit-after 1 --temp-prefs ||
    { cat "$OUT/temp-copy.log"; fail "a second copy with --temp-prefs did not run"; }
  kill -9 "$first"
  wait "$first" 2>/dev/null
  HOME="$home" "$GEMTIDE_BUILD_ROOT/release/gemtide" --check-record | grep -q '^record [0-9]' ||
    fail "the first copy's record did not survive the second copy"
  grep -h "another copy\|copy of the record" "$OUT/second-copy.log" "$OUT/temp-copy.log"
  rm -rf "$home"
else
  fail "window under Xvfb: no program"
fi

# A whole game in the window, played with xdotool: Ready, drags, the pause and
# its resume, the result, a retry and the retried game's result (a short game;
# scripts/e2e-game.sh without --short also saves screenshots at 9:16 and 9:21).
step "a whole game in the window"
if "$GEMTIDE_ROOT/scripts/e2e-game.sh" --short --program "$GEMTIDE_BUILD_ROOT/release/gemtide" \
    --out "$OUT/e2e-game" > "$OUT/e2e-game.log" 2>&1; then
  tail -1 "$OUT/e2e-game.log"
else
  cat "$OUT/e2e-game.log"
  fail "a whole game in the window"
fi

# The real window played like a player with xdotool: title, lobby, a Blitz game to
# its result, the lobby again, the shop with a sandbox purchase; screenshots and
# the start-up figures in out/.../e2e.
step "end to end: title, lobby, game, shop (Xvfb, xdotool)"
if [ -x "$GEMTIDE_BUILD_ROOT/release/gemtide" ]; then
  if GEMTIDE_OUT="$OUT" timeout 300 "$GEMTIDE_ROOT/scripts/e2e-lobby.sh" "$GEMTIDE_BUILD_ROOT/release/gemtide" \
      > "$OUT/e2e-lobby.log" 2>&1; then
    grep "Start-up:\|e2e:" "$OUT/e2e-lobby.log"
    summaries+=("e2e: $(grep 'Start-up:' "$OUT/e2e-lobby.log" | tr -s ' \n' ' ')")
  else
    tail -20 "$OUT/e2e-lobby.log"
    fail "end to end: title, lobby, game, shop"
  fi
fi

# A home folder of the run's own for a window game, so that no check touches the
# user's own record or meets another copy of the game in it; removed at the end.
own_home() { mktemp -d -p "$GEMTIDE_HOMES"; }

# The sanitizer build in a window: system libraries' own leaks are suppressed by
# name; any leak of the game's fails the run.
step "window under Xvfb (asan + ubsan)"
if [ -x "$GEMTIDE_BUILD_ROOT/asan/gemtide" ]; then
  if LSAN_OPTIONS="suppressions=$GEMTIDE_ROOT/scripts/lsan-system.supp:print_suppressions=0" \
      HOME="$(own_home)" window_run "$OUT/window-asan.log" env -u XDG_DATA_HOME LD_PRELOAD="$(gemtide_window_preload)" \
      "$GEMTIDE_BUILD_ROOT/asan/gemtide" --bot --quit-after 4; then
    tail -2 "$OUT/window-asan.log"
  else
    tail -40 "$OUT/window-asan.log"
    fail "window under Xvfb (asan + ubsan)"
  fi
else
  fail "window under Xvfb (asan + ubsan): no program"
fi

# Allocations per steady frame of the whole process, on a still board of each mode in the real
# window (software renderer, as perf.sh measures it), counted by the measuring preload from 14 s
# to 18 s after the first frame (when the Blitz clock has shown every digit once: a glyph's first
# copy sets up its blitter). Allocations inside the X11 client libraries are counted apart: SDL's
# X11 present waits for the server's reply, which libxcb allocates, on every presented frame.
# Anything else allocating per frame (a pass of the frame loop, presented or not) is a regression.
# The game starts on a new record in a home of its own: a record short of lives gets one back
# every five minutes, and a refill inside the window (saving the record) failed the guard once
# when it still played on the user's record. A game the machine starved so long that it fell
# more than 3 s behind its clock was measured at an earlier point of its play than the window
# means (its clock's first digits still to come): it is played once more, and the second game is
# judged whatever its clock. On a failure the call stacks of the first allocations outside the
# display libraries are shown.
ALLOC_LIMIT=0.02
ALLOC_STACKS=6
ALLOC_SECONDS=20
# The probe's call stacks in a report, each frame named by addr2line where it can.
alloc_stacks() {
  local report="$1" line path off name
  while IFS= read -r line; do
    if [[ "$line" =~ ^(/[^\(]+)\(\+(0x[0-9a-f]+)\) ]] && command -v addr2line > /dev/null; then
      path="${BASH_REMATCH[1]}" off="${BASH_REMATCH[2]}"
      name=$(addr2line -f -C -i -p -e "$path" "$(printf '0x%x' $((off - 1)))" 2> /dev/null | head -1)
      [[ -n "$name" && "$name" != '??'* ]] && line="  ${path##*/}: ${name:0:200}"
    fi
    echo "${line//$GEMTIDE_ROOT\//}"
  done < <(sed -n '/^allocation of/,$p' "$report" | grep -v '^window_s=\|^peak_rss_kib=')
}
alloc_guard() {
  local mode="$1" exe="$GEMTIDE_BUILD_ROOT/release/gemtide"
  local probe="$GEMTIDE_BUILD_ROOT/release/tools/libgemtide-probe.so" report="$OUT/allocs-$mode.txt"
  local log="$OUT/allocs-$mode.log" attempt steps
  step "allocations per steady frame ($mode, still board)"
  [ -x "$exe" ] && [ -f "$probe" ] || { fail "allocation guard ($mode): no program or no probe"; return; }
  for attempt in 1 2; do
    : > "$report"
    env -u SDL_VIDEODRIVER SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
      timeout 90 xvfb-run -a -s "-screen 0 720x1280x24" env -u XDG_DATA_HOME HOME="$(own_home)" \
      LD_PRELOAD="$probe" GEMTIDE_PROBE_OUT="$report" GEMTIDE_PROBE_SPLIT=1 GEMTIDE_PROBE_SINCE=present \
      GEMTIDE_PROBE_FROM=14 GEMTIDE_PROBE_TO=18 GEMTIDE_PROBE_TRACE=$ALLOC_STACKS \
      "$exe" --mode "$mode" --seed 1 --size 450x800 --quit-after $ALLOC_SECONDS > "$log" 2>&1 ||
      { cat "$log"; fail "allocation guard ($mode): the game failed"; return; }
    # "Window closed after N frames (M steps)": a step is 1/60 s of the game's clock.
    steps=$(grep -o '([0-9]* steps' "$log" | tr -dc 0-9)
    [ "$attempt" = 2 ] || [ -z "$steps" ] || [ "$steps" -ge $(((ALLOC_SECONDS - 3) * 60)) ] && break
    echo "the game fell $(awk -v s="$steps" -v t=$ALLOC_SECONDS 'BEGIN { printf "%.1f", t - s / 60 }') s" \
      "behind its clock (a starved machine): played once more"
  done
  local line loops shown allocs display
  line=$(grep -m1 '^window_s=' "$report") || { fail "allocation guard ($mode): no measurement"; return; }
  loops=$(grep -o ' loops=[0-9]*' <<<"$line" | cut -d= -f2)
  shown=$(grep -o ' frames=[0-9]*' <<<"$line" | cut -d= -f2)
  allocs=$(grep -o ' allocs=[0-9]*' <<<"$line" | cut -d= -f2)
  display=$(grep -o 'display_allocs=[0-9]*' <<<"$line" | cut -d= -f2)
  [ "${loops:-0}" -ge 120 ] || { fail "allocation guard ($mode): only ${loops:-0} frames in 4 s"; return; }
  local per
  per=$(awk -v a="$allocs" -v d="$display" -v f="$loops" 'BEGIN { printf "%.3f", (a - d) / f }')
  echo "$loops frames ($shown presented): $(awk -v a="$allocs" -v f="$loops" 'BEGIN { printf "%.2f", a / f }')" \
    "allocations a frame, $per outside the display server's replies (limit $ALLOC_LIMIT)"
  awk -v p="$per" -v l="$ALLOC_LIMIT" 'BEGIN { exit !(p <= l) }' || {
    alloc_stacks "$report"
    fail "allocation guard ($mode): $per allocations a steady frame outside the display libraries (limit $ALLOC_LIMIT)"
  }
}
alloc_guard blitz
alloc_guard endless

echo
echo "=== summary"
for s in "${summaries[@]}"; do echo "$s"; done
if [ "${#failures[@]}" -gt 0 ]; then
  for f in "${failures[@]}"; do echo "FAILED: $f"; done
  exit 1
fi
echo "all checks passed"
