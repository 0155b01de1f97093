#!/usr/bin/env bash
# The real program killed in the middle of a purchase: a headless game opens the
# shop, buys the 275-coin pack through the store's sheet (scripted clicks), and
# stops at the moment its coins and the purchase's id are saved but the store has
# not consumed the purchase; it is killed there (SIGKILL, by its PID). Then:
# the record holds the coins and the id, the store still holds the purchase; a
# restart consumes it without crediting it again; a second restart changes nothing.
#   purchase-kill-check.sh <gemtide program>
set -euo pipefail
game=$1
work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill -9 "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "purchase kill check: $*" >&2
  exit 1
}
prefs=$work/prefs

# At 720x1280 the canvas is 1:1: the 275-coin pack's buy button, then the sheet's BUY.
cat >"$work/buy.txt" <<'SCRIPT'
30 press 525 655
32 release 525 655
70 press 200 1164
72 release 200 1164
SCRIPT
"$game" --headless --prefs-dir "$prefs" --popup shop --script "$work/buy.txt" --frames 600 \
  --fault-point after-credit-saved >"$work/first.out" 2>"$work/first.err" &
pid=$!
for _ in $(seq 600); do
  grep -q '^fault point after-credit-saved$' "$work/first.out" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -q '^fault point after-credit-saved$' "$work/first.out" ||
  fail "the purchase never reached the fault point: $(cat "$work/first.out" "$work/first.err" | tail -5)"
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
pid=

# What the kill left: coins and id saved together, the purchase still with the store.
python3 - "$prefs" <<'PY' || fail "the files after the kill are not as they must be"
import json, sys
folder = sys.argv[1]
prefs = json.load(open(folder + "/prefs.json"))
record = json.loads(prefs["GameData"])
credited = json.loads(prefs["CreditedPurchases"])
store = json.load(open(folder + "/store-sandbox.json"))
assert record["coinCnt"] == 275, record
assert len(credited) == 1, credited
assert [p["transactionId"] for p in store["pending"]] == credited, (store, credited)
PY

for run in second third; do
  "$game" --headless --prefs-dir "$prefs" --frames 30 --print-player >"$work/$run.out" 2>"$work/$run.err" ||
    fail "the $run run failed: $(tail -3 "$work/$run.err")"
  grep -q '^coins=275 .*pendingPurchases=0 ' "$work/$run.out" ||
    fail "after the $run run: $(tail -1 "$work/$run.out") (275 coins, nothing pending, expected)"
done
python3 -c 'import json,sys; p=json.load(open(sys.argv[1]+"/prefs.json")); assert len(json.loads(p["CreditedPurchases"]))==1' "$prefs" ||
  fail "the ledger lost or doubled the purchase"
echo "killed after the coin save; restarted twice: 275 coins once, nothing pending"
