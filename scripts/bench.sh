#!/usr/bin/env bash
# Runs the benchmarks on an optimised build. Arguments go to Google Benchmark,
# for example: scripts/bench.sh --benchmark_filter=FindPossibleMatch
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

gemtide_ensure_packages
gemtide_build release RelWithDebInfo -- gemtide-bench
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
exec "$GEMTIDE_BUILD_ROOT/release/gemtide-bench" "$@"
