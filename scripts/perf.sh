#!/usr/bin/env bash
# What a still board costs: builds Release, runs the real window under Xvfb on a still board
# (no bot, no input) of each mode and prints one line per mode:
#   mode=<m> first_present_ms=<n> idle_cpu_pct=<x> fps=<x> peak_rss_kib=<n> allocs_per_frame=<x>
# with the cold start (empty raster cache) as cold_first_present_ms. CPU is the game's process
# only, sampled from 4 s to 12 s after start; allocations count the whole process. fps counts the
# frames presented (a frame where nothing changed is not presented); loop_hz the passes of the
# frame loop. Allocations (and instructions) are counted per frame: per pass of the loop, but at
# most 60 a second (the game's step rate), so a loop that wakes early and polls again does not
# make its frames look cheaper.
#
#   scripts/perf.sh [--callgrind] [--renderer software|default] [--size WxH] [--mode blitz|endless]
#                   [--keep DIR] [-- extra game options]
#
# --callgrind adds instructions_per_frame (the same window, counted from the first frame, since
# the program runs far slower under it). --renderer default leaves SDL's choice of renderer.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

callgrind=0
renderer=software
size=450x800
modes=(blitz endless)
keep=""
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --callgrind) callgrind=1 ;;
    --renderer) renderer="$2"; shift ;;
    --size) size="$2"; shift ;;
    --mode) modes=("$2"); shift ;;
    --keep) keep="$2"; shift ;;
    --) shift; extra=("$@"); break ;;
    *) echo "perf.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

gemtide_ensure_packages
[ "$callgrind" -eq 0 ] || command -v valgrind >/dev/null ||
  { echo "perf.sh: --callgrind needs valgrind (apt-get install valgrind)" >&2; exit 1; }
gemtide_build perf Release -DGEMTIDE_SANITIZE=OFF -- gemtide gemtide-probe >/dev/null
exe="$GEMTIDE_BUILD_ROOT/perf/gemtide"
probe="$GEMTIDE_BUILD_ROOT/perf/tools/libgemtide-probe.so"

work="${keep:-$(mktemp -d)}"
mkdir -p "$work"
[ -n "$keep" ] || trap 'rm -rf "$work"' EXIT

# One run of the game in a fresh virtual display. $1: report file, $2: seconds to run, then
# extra environment assignments; the game's options follow "--".
run_game() {
  local report="$1" seconds="$2"
  shift 2
  local envs=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do envs+=("$1"); shift; done
  shift
  local renderer_env=(SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0)
  [ "$renderer" = software ] || renderer_env=()
  : > "$report"
  env -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER -u SDL_FRAMEBUFFER_ACCELERATION \
    SDL_AUDIODRIVER=dummy "${renderer_env[@]}" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
    GEMTIDE_PROBE_OUT="$report" LD_PRELOAD="$probe" "${envs[@]}" \
    timeout 600 xvfb-run -a -s "-screen 0 720x1280x24" \
    bash -c 'export GEMTIDE_PROBE_T0=$(date +%s%N); exec "$@"' launch \
    "$@" --size "$size" --seed 1 --quit-after "$seconds" "${extra[@]}" >>"$work/game.log" 2>&1
}

field() { grep -o "$1=[0-9.]*" "$2" | head -1 | cut -d= -f2; }

for mode in "${modes[@]}"; do
  rm -rf "$work/data" "$work/cache"
  # Cold: an empty raster cache (the first run also fills it for the warm run below).
  run_game "$work/$mode-cold.txt" 2 GEMTIDE_PROBE_FROM=0 GEMTIDE_PROBE_TO=1 -- "$exe" --mode "$mode"
  run_game "$work/$mode.txt" 13 -- "$exe" --mode "$mode"
  r="$work/$mode.txt"
  frames=$(field frames "$r"); allocs=$(field allocs "$r"); cpu=$(field cpu_s "$r"); wall=$(field window_s "$r")
  loops=$(field loops "$r")
  [ -n "$loops" ] && [ "$loops" -gt 0 ] || { echo "perf.sh: $mode: no frames measured (see $work/game.log)" >&2; exit 1; }
  line=$(awk -v f="$frames" -v c="$cpu" -v w="$wall" 'BEGIN { printf "idle_cpu_pct=%.2f fps=%.1f", 100 * c / w, f / w }')
  apf=$(awk -v l="$loops" -v w="$wall" -v a="$allocs" 'BEGIN { f = l < 60 * w ? l : 60 * w; printf "%.2f", a / f }')
  out="mode=$mode first_present_ms=$(printf %.0f "$(field first_present_ms "$r")") $line"
  out="$out peak_rss_kib=$(field peak_rss_kib "$r") allocs_per_frame=$apf"
  out="$out cold_first_present_ms=$(printf %.0f "$(field first_present_ms "$work/$mode-cold.txt")")"
  out="$out loop_hz=$(awk -v l="$loops" -v w="$wall" 'BEGIN { printf "%.1f", l / w }')"

  if [ "$callgrind" -eq 1 ]; then
    cg="$work/$mode.callgrind"
    rm -f "$cg"*
    # The window counts from the first present, which comes late under callgrind: the run lasts
    # long enough for the window to end before the game does.
    run_game "$work/$mode-cg.txt" 25 GEMTIDE_PROBE_SINCE=present -- \
      valgrind --tool=callgrind --callgrind-out-file="$cg" "$exe" --mode "$mode"
    cgframes=$(awk -v l="$(field loops "$work/$mode-cg.txt")" -v w="$(field window_s "$work/$mode-cg.txt")" \
      'BEGIN { printf "%d", l < 60 * w ? l : 60 * w }')
    dump=$(ls "$cg".* 2>/dev/null | head -1 || true)
    ir=""
    [ -z "$dump" ] || ir=$(grep -E '^(summary|totals):' "$dump" | head -1 | awk '{print $2}')
    if [ -n "$ir" ] && [ -n "$cgframes" ] && [ "$cgframes" -gt 0 ]; then
      out="$out instructions_per_frame=$(awk -v i="$ir" -v f="$cgframes" 'BEGIN { printf "%.0f", i / f }')"
      out="$out callgrind_loop_hz=$(awk -v f="$(field loops "$work/$mode-cg.txt")" -v w="$(field window_s "$work/$mode-cg.txt")" 'BEGIN { printf "%.1f", f / w }')"
    else
      out="$out instructions_per_frame=?"
    fi
  fi
  echo "$out"
done
