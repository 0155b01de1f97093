#!/usr/bin/env bash
# Fuzzes one parser with libFuzzer for a while:
#   scripts/fuzz.sh TARGET SECONDS      (targets: record prefs_store csv_table csv_text input_script wav
#                                        replay_reader)
# Starts from the target's seed corpus in fuzz/corpus/TARGET, keeps the inputs it
# finds in a work corpus under the build folder, writes any crashing input to
# out/fuzz/TARGET/ and prints the run's figures. GEMTIDE_FUZZ_MERGE=1 afterwards
# merges the new inputs that add coverage into the seed corpus.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

target="${1:-}"
seconds="${2:-60}"
if [ -z "$target" ] || [[ ! " ${GEMTIDE_FUZZ_TARGETS[*]} " =~ " $target " ]]; then
  echo "usage: $0 TARGET SECONDS   (TARGET: ${GEMTIDE_FUZZ_TARGETS[*]})" >&2
  exit 2
fi
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "SECONDS must be a whole number" >&2; exit 2; }

# GEMTIDE_FUZZ_BUILT=1: the caller has built the fuzzers already (several run at once).
if [ "${GEMTIDE_FUZZ_BUILT:-0}" != 1 ]; then
  gemtide_ensure_packages "${GEMTIDE_PACKAGES[@]}" "${GEMTIDE_FUZZ_PACKAGES[@]}" || exit 1
  gemtide_build_fuzzers --target "fuzz_$target" || exit 1
fi

exe="$GEMTIDE_BUILD_ROOT/fuzz/fuzz_$target"
seeds="$GEMTIDE_ROOT/fuzz/corpus/$target"
work="$GEMTIDE_BUILD_ROOT/fuzz-work/$target"
out="${GEMTIDE_OUT:-$GEMTIDE_ROOT/out}/fuzz/$target"
mkdir -p "$work" "$out"
log="$out/fuzz.log"

# Long lines are where the table reader used to fail, so inputs may be long.
max_len="${GEMTIDE_FUZZ_MAX_LEN:-16384}"
"$exe" "$work" "$seeds" -dict="$GEMTIDE_ROOT/fuzz/dict/$target.dict" -max_total_time="$seconds" \
  -max_len="$max_len" -timeout=5 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$out/" 2>&1 | tee "$log" | grep -E '^#[0-9]+ +(INITED|DONE|pulse)|ERROR|SUMMARY' || true
rc=${PIPESTATUS[0]}

runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
speed=$(grep -E '^stat::average_exec_per_sec' "$log" | awk '{print $2}')
found=$(grep -E '^stat::new_units_added' "$log" | awk '{print $2}')
crashes=$(find "$out" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
echo "fuzz $target: ${seconds}s, ${runs:-?} runs, ${speed:-?} exec/s, ${found:-?} new inputs, $crashes crashing inputs in $out"

if [ "${GEMTIDE_FUZZ_MERGE:-0}" = 1 ]; then
  "$exe" -merge=1 "$seeds" "$work" -max_len="$max_len" >/dev/null 2>&1 &&
    echo "merged into $seeds: $(find "$seeds" -type f | wc -l) inputs"
fi
[ "$rc" -eq 0 ] && [ "$crashes" -eq 0 ]
