#!/usr/bin/env bash
# A local online-leaderboard server: starts Redis on 127.0.0.1 and gemtide-server
# in front of it, prints the address to give the game, and stops both on Ctrl-C.
# The boards persist in the per-user data folder (an append-only Redis file).
#
#   scripts/serve.sh [--port N] [--redis-port N] [--content DIR] [-- more gemtide-server options]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

port=8080
redis_port=6390
content=""
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port="$2"; shift 2 ;;
    --redis-port) redis_port="$2"; shift 2 ;;
    --content) content="$2"; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "serve.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
  esac
done

gemtide_ensure_packages
gemtide_build release RelWithDebInfo -- gemtide-server gemtide-verify
server_exe="$GEMTIDE_BUILD_ROOT/release/gemtide-server"
verify_exe="$GEMTIDE_BUILD_ROOT/release/gemtide-verify"

data="${GEMTIDE_SERVER_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/Gemtide/server}"
mkdir -p "$data"
chmod 700 "$data"
# The signing key every player's secret is derived from: made once, readable by this user alone.
key="$data/signing.key"
if [ ! -s "$key" ]; then
  (umask 077 && od -An -tx1 -N32 /dev/urandom | tr -d ' \n' > "$key")
fi

redis_pid=""
server_pid=""
out="$(mktemp)"
stop_all() {
  trap - INT TERM EXIT
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$redis_pid" ] && kill "$redis_pid" 2>/dev/null && wait "$redis_pid" 2>/dev/null
  rm -f "$out"
  echo "stopped"
}
trap stop_all INT TERM EXIT

redis-server --port "$redis_port" --bind 127.0.0.1 --dir "$data" --appendonly yes --save "" \
  --daemonize no --loglevel warning &
redis_pid=$!
for _ in $(seq 100); do
  redis-cli -h 127.0.0.1 -p "$redis_port" ping >/dev/null 2>&1 && break
  kill -0 "$redis_pid" 2>/dev/null || { echo "serve.sh: redis-server did not start" >&2; exit 1; }
  sleep 0.1
done

# Every score is proven by replaying its game with the game's own rules
# (gemtide-verify), unless -- --verifier PROGRAM or -- --unverified says otherwise.
args=(--listen "127.0.0.1:$port" --redis "127.0.0.1:$redis_port" --key-file "$key")
[ -n "$content" ] && args+=(--content "$content")
verifier_given=0
for a in "${extra[@]}"; do [ "$a" = "--verifier" ] || [ "$a" = "--unverified" ] && verifier_given=1; done
[ "$verifier_given" = 1 ] || args+=(--verifier "$verify_exe")
"$server_exe" "${args[@]}" "${extra[@]}" > "$out" &
server_pid=$!
address=""
for _ in $(seq 100); do
  address="$(sed -n 's/^gemtide-server listening on //p' "$out")"
  [ -n "$address" ] && break
  kill -0 "$server_pid" 2>/dev/null || { echo "serve.sh: gemtide-server did not start" >&2; exit 1; }
  sleep 0.1
done
echo "Gemtide leaderboards at $address (Redis on 127.0.0.1:$redis_port, data in $data)"
echo "Ctrl-C stops both."
wait "$server_pid"
