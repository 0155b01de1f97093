#!/usr/bin/env bash
# kill -9 at random moments while the real program saves the player's record over
# and over, then checks what a restart finds: the last save the program
# acknowledged, or the one it was writing when it died, and nothing else.
#   scripts/kill-loop.sh PROGRAM KILLS
# Runs on a temporary home folder. Prints the counts; exits non-zero when any
# record was damaged, lost or from the wrong save, and then keeps the folder, with
# each faulty kill's run output, check output and prefs folder in fault-<kill>/.
# GEMTIDE_KILL_LATE_START=SECONDS makes each run's shell wait that long before it
# opens the run's output and starts the program, as on a very busy machine (the
# test of this script uses it).
set -uo pipefail

exe="${1:?usage: $0 PROGRAM KILLS}"
kills="${2:-200}"
late_start="${GEMTIDE_KILL_LATE_START:-}"
home=$(mktemp -d "${TMPDIR:-/tmp}/gemtide-kill-XXXXXX") || exit 1
failed=0
trap 'if [ "$failed" -eq 0 ]; then rm -rf "$home"; else echo "kill loop: the runs are kept in $home" >&2; fi' EXIT
export HOME="$home"
unset XDG_DATA_HOME
prefs="$home/.local/share/Gemtide/Gemtide"
out="$home/stress.out"

# A fault names the kill and its timing, and keeps what the run and the check saw.
fail() {
  echo "kill loop: $* (kill ${delay}us after the start${waited:+, $waited})" >&2
  failed=$((failed + 1))
  local keep="$home/fault-$i"
  mkdir -p "$keep"
  cp "$out" "$keep/stress.out"
  printf '%s\n' "$check" >"$keep/check.out"
  cp -r "$prefs" "$keep/prefs" 2>/dev/null
  ps -o pid,ppid,stat,args --ppid $$ >"$keep/children.txt" 2>&1
}

# A first save, so the record is one of the run's from the start.
"$exe" --save-stress --saves 1 >"$out" 2>"$home/stress.err" || { cat "$home/stress.err"; exit 1; }
known=1
acked_kept=0 written_kept=0 before_any_save=0 before_load=0 mid_write=0 saves=0 max_delay_us=40000

for ((i = 1; i <= kills; i++)); do
  # The output is emptied here, not only by the run's own redirection: a run killed
  # before its shell got to open the file would otherwise leave the previous run's
  # lines in it, and they would be read as this run's.
  : >"$out"
  if [ -n "$late_start" ]; then
    (sleep "$late_start" && exec "$exe" --save-stress >"$out" 2>>"$home/stress.err") &
  else
    "$exe" --save-stress >"$out" 2>>"$home/stress.err" &
  fi
  pid=$!
  check="" waited=""
  # Every other kill waits until the run has loaded the record, so that a busy
  # machine's slow start does not keep the kills away from the saves; then a
  # random moment, in microseconds (within 40 ms of the start, or 15 ms of the load).
  range=$max_delay_us
  if (( i % 2 == 0 )); then
    range=15000
    waited="no load seen"
    for _ in $(seq 2000); do grep -q '^loaded' "$out" && waited="after the load" && break; sleep 0.001; done
  fi
  delay=$(( (RANDOM * 32768 + RANDOM) % range ))
  sleep "$(printf '%d.%06d' $((delay / 1000000)) $((delay % 1000000)))"
  kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null

  loaded=$(sed -n 's/^loaded \([0-9]*\)$/\1/p' "$out" | head -n1)
  ack=$(sed -n 's/^saved \([0-9]*\)$/\1/p' "$out" | tail -n1)
  if [ -n "$loaded" ] && [ "$loaded" != "$known" ]; then
    fail "kill $i: the run started from save $loaded, but save $known was on the disk"
  fi
  [ -n "$ack" ] && saves=$((saves + ack - ${loaded:-$known}))
  # A run removes the temporary files of earlier kills before it loads the record,
  # so only after a load is a temporary file this kill's own.
  [ -n "$loaded" ] && compgen -G "$prefs/prefs.json.tmp-*" >/dev/null && mid_write=$((mid_write + 1))

  check=$("$exe" --check-record 2>>"$home/check.err")
  got=""
  case "$check" in
    "record none") got=0 ;;
    record\ [0-9]*) got=${check#record } ;;
  esac
  base=${ack:-$known}
  if [ -z "$got" ]; then
    fail "kill $i: $check"
    continue
  elif [ "$got" -eq "$base" ]; then
    acked_kept=$((acked_kept + 1))
  elif [ "$got" -eq $((base + 1)) ]; then
    written_kept=$((written_kept + 1))
  else
    fail "kill $i: found save $got; the last acknowledged was ${ack:-none (run started from $known)}"
  fi
  [ -z "$ack" ] && before_any_save=$((before_any_save + 1))
  [ -z "$loaded" ] && before_load=$((before_load + 1))
  known=$got
done

echo "kill -9 loop: $kills kills, $saves saves acknowledged in all; after each kill the record was"
echo "  the last acknowledged save: $acked_kept, the save being written: $written_kept," \
  "damaged, lost or wrong: $failed"
echo "  ($before_any_save kills came before the run's first save was acknowledged, $before_load of them" \
  "before it had loaded the record; $mid_write left a temporary file of a save cut short)"
[ "$failed" -eq 0 ]
