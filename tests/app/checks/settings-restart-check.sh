#!/usr/bin/env bash
# Settings that survive a restart of the real program: a headless game opens the
# settings, switches music and vibration off and types a new player name
# (scripted clicks and typing), and ends; the next run starts with music and
# vibration off, no music track playing (its game's music included), and the
# name kept by the game services' own store.
#   settings-restart-check.sh <gemtide program>
set -euo pipefail
game=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "settings restart check: $*" >&2
  exit 1
}
prefs=$work/prefs

# At 720x1280: the music switch, the vibration switch, the name's edit button,
# then the old name erased, the new one typed and Enter.
{
  echo "30 press 552 372"
  echo "31 release 552 372"
  echo "40 press 552 624"
  echo "41 release 552 624"
  echo "50 press 576 800"
  echo "51 release 576 800"
  for f in $(seq 52 75); do echo "$f key backspace"; done
  echo "80 text Tidal Wave"
  echo "82 key enter"
} >"$work/settings.txt"
"$game" --headless --prefs-dir "$prefs" --popup settings --script "$work/settings.txt" --frames 120 \
  --print-player >"$work/first.out" 2>"$work/first.err" || fail "the first run failed: $(tail -3 "$work/first.err")"
grep -q '^coins=0 bgmMute=1 sfxMute=0 hapticOff=1 musicPlaying=0 .* name=Tidal Wave$' "$work/first.out" ||
  fail "the clicks did not switch the settings: $(tail -1 "$work/first.out")"

"$game" --headless --prefs-dir "$prefs" --frames 60 --print-player >"$work/second.out" 2>"$work/second.err" ||
  fail "the second run failed: $(tail -3 "$work/second.err")"
grep -q '^coins=0 bgmMute=1 sfxMute=0 hapticOff=1 musicPlaying=0 .* name=Tidal Wave$' "$work/second.out" ||
  fail "after a restart: $(tail -1 "$work/second.out") (music and vibration off, no music, the new name expected)"
echo "after a restart: $(tail -1 "$work/second.out")"
