#!/usr/bin/env bash
# The kill -9 loop on a machine so busy that each run's shell opens the run's
# output only 50 ms after it was started: the odd kills (within 40 ms of the
# start) all come before the program even runs. The loop must read nothing from
# such a run (no lines of the run before it) and find every record right.
#   kill-loop-late-start-check.sh <gemtide program>
set -uo pipefail
game=$1
loop="$(dirname "$0")/../../../scripts/kill-loop.sh"
out=$(GEMTIDE_KILL_LATE_START=0.05 bash "$loop" "$game" 20 2>&1)
rc=$?
echo "$out"
[ "$rc" -eq 0 ] || { echo "kill loop late start check: the loop reported faults (exit $rc)" >&2; exit 1; }
# The ten odd kills, at least, came before the record was loaded; the even ones
# waited for the load, so some saves were made and checked.
before=$(sed -n 's/.*, \([0-9]*\) of them before it had loaded the record.*/\1/p' <<<"$out")
saves=$(sed -n 's/^kill -9 loop: 20 kills, \([0-9]*\) saves acknowledged.*/\1/p' <<<"$out")
[ -n "$before" ] && [ "$before" -ge 10 ] ||
  { echo "kill loop late start check: expected 10 or more kills before the load, got '${before}'" >&2; exit 1; }
[ -n "$saves" ] && [ "$saves" -gt 0 ] ||
  { echo "kill loop late start check: no save was acknowledged in the even kills ('${saves}')" >&2; exit 1; }
