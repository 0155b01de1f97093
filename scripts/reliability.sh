#!/usr/bin/env bash
# The long reliability suite: proof, with figures, that a crash, a full disk or a
# hostile file never loses or corrupts the player's record and that long play
# keeps the board intact.
#   1. every failed step of a save (fault injection) and 100,000 record round trips;
#   2. the kill -9 loop on the save-stress run (GEMTIDE_KILLS, default 10,000);
#   3. each fuzz target under libFuzzer (GEMTIDE_FUZZ_SECONDS each, default 600);
#   4. seeded bot games per mode under AddressSanitizer + UndefinedBehaviorSanitizer
#      with the board invariants checked after every turn (GEMTIDE_SOAK_GAMES, default 10,000).
# Prints every figure at the end; exits non-zero when any part failed. The test
# command runs the short form of 1, 2 and 4 and replays the fuzz corpora.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

gemtide_ensure_packages "${GEMTIDE_PACKAGES[@]}" "${GEMTIDE_FUZZ_PACKAGES[@]}" || exit 1

OUT="${GEMTIDE_OUT:-$GEMTIDE_ROOT/out/reliability}"
mkdir -p "$OUT"
kills="${GEMTIDE_KILLS:-10000}"
fuzz_seconds="${GEMTIDE_FUZZ_SECONDS:-600}"
soak_games="${GEMTIDE_SOAK_GAMES:-10000}"
failures=()
figures=()
step() { echo; echo "=== $*"; }
fail() { echo "FAILED: $*" >&2; failures+=("$*"); }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

step "builds"
gemtide_build release RelWithDebInfo -DGEMTIDE_SANITIZE=OFF -- gemtide gemtide-tests || fail "build (release)"
gemtide_build asan RelWithDebInfo -DGEMTIDE_SANITIZE=ON -- gemtide-tests || fail "build (asan + ubsan)"
gemtide_build_fuzzers || fail "build (fuzzers)"

step "fault injection and record round trips"
"$GEMTIDE_BUILD_ROOT/release/gemtide-tests" \
  --gtest_filter='PrefsFaultTest.*:RecordRoundTrip.*:PrefsFileTest.*:HeadlessBackend.AScreenshot*' \
  2>&1 | tee "$OUT/faults.log" | grep -E 'cases passed|round trip|PASSED|FAILED'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "fault injection and round trips"
figures+=("$(grep -h 'fault-injection cases passed' "$OUT/faults.log")")
figures+=("$(grep -h 'record round trip' "$OUT/faults.log")")

step "kill -9 loop ($kills kills)"
start=$SECONDS
"$GEMTIDE_ROOT/scripts/kill-loop.sh" "$GEMTIDE_BUILD_ROOT/release/gemtide" "$kills" | tee "$OUT/kill-loop.log"
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "kill -9 loop"
figures+=("$(tr '\n' ' ' < "$OUT/kill-loop.log") [$((SECONDS - start)) s]")

step "fuzzing (${fuzz_seconds} s per target)"
pids=()
for t in "${GEMTIDE_FUZZ_TARGETS[@]}"; do
  GEMTIDE_OUT="$OUT" GEMTIDE_FUZZ_BUILT=1 "$GEMTIDE_ROOT/scripts/fuzz.sh" "$t" "$fuzz_seconds" > "$OUT/fuzz-$t.out" 2>&1 &
  pids+=($!)
done
for i in "${!pids[@]}"; do
  t="${GEMTIDE_FUZZ_TARGETS[$i]}"
  wait "${pids[$i]}" || fail "fuzz $t found a fault (inputs in $OUT/fuzz/$t)"
  figures+=("$(grep -h '^fuzz ' "$OUT/fuzz-$t.out" | tail -1)")
done

step "soak: $soak_games bot games per mode (asan + ubsan, invariants after every turn)"
start=$SECONDS
GEMTIDE_LONG_RUN_GAMES="$soak_games" "$GEMTIDE_BUILD_ROOT/asan/gemtide-tests" --gtest_filter='LongRunTest.*' \
  2>&1 | tee "$OUT/soak.log" | grep -E '^(Blitz|Endless):|PASSED|FAILED'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "soak"
while read -r line; do figures+=("soak $line"); done < <(grep -E '^(Blitz|Endless):' "$OUT/soak.log")
figures+=("soak took $((SECONDS - start)) s")

echo
echo "=== figures"
for f in "${figures[@]}"; do echo "$f"; done
if [ "${#failures[@]}" -gt 0 ]; then
  for f in "${failures[@]}"; do echo "FAILED: $f"; done
  exit 1
fi
echo "reliability suite passed"
