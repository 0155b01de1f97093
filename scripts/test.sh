#!/usr/bin/env bash
# The whole check: installs what is missing, builds an optimised build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build, runs every test on both,
# then runs the program end to end (headless with screenshots and the summary
# line, and the real window under Xvfb). Exits non-zero on any failure.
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
trap 'rm -rf "$GEMTIDE_CACHE_DIR"' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

run_ctest() {
  local name="$1"
  local log="$OUT/ctest-$name.log"
  step "ctest ($name)"
  ctest --test-dir "$GEMTIDE_BUILD_ROOT/$name" --output-on-failure -j "$GEMTIDE_JOBS" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  summaries+=("$name: $(grep -E 'tests passed|tests failed' "$log" | tail -1)")
  [ "$rc" -eq 0 ] || fail "ctest ($name)"
}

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
  [[ "$a" =~ ^score=[0-9]+\ moves=[0-9]+\ turns=[0-9]+$ ]] || fail "headless $mode ($build): summary line '$a'"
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

# What a simulation or a server pays per game: a 60-s Blitz game without drawing,
# set-up included (for the log; the figure depends on the machine).
if [ -x "$GEMTIDE_BUILD_ROOT/release/gemtide" ]; then
  step "headless blitz 60 s without drawing: wall time"
  start=$(date +%s%N)
  "$GEMTIDE_BUILD_ROOT/release/gemtide" --headless --mode blitz --seed 7 --bot --seconds 60 >/dev/null ||
    fail "headless blitz 60 s exited with an error"
  echo "$(( ($(date +%s%N) - start) / 1000000 )) ms on $(nproc) cores"
fi

# The real program in a window on a virtual display, closing by itself.
step "window under Xvfb"
if [ -x "$GEMTIDE_BUILD_ROOT/release/gemtide" ]; then
  if env -u SDL_VIDEODRIVER timeout 90 xvfb-run -a -s "-screen 0 720x1280x24" \
      "$GEMTIDE_BUILD_ROOT/release/gemtide" --bot --quit-after 4 > "$OUT/window.log" 2>&1; then
    tail -3 "$OUT/window.log"
  else
    cat "$OUT/window.log"
    fail "window under Xvfb"
  fi
else
  fail "window under Xvfb: no program"
fi

echo
echo "=== summary"
for s in "${summaries[@]}"; do echo "ctest $s"; done
if [ "${#failures[@]}" -gt 0 ]; then
  for f in "${failures[@]}"; do echo "FAILED: $f"; done
  exit 1
fi
echo "all checks passed"
