#!/usr/bin/env bash
# Load run on loopback: one Redis, then one and two gemtide-server processes in
# front of it, each pinned to its own cores with taskset, and gemtide-load on the
# remaining cores. Prints the machine, the core layout and the generator's table
# for each setup.
#
#   scripts/load.sh [--seconds S] [--cores-per-server K] [--connections C] [--players N]
#                   [--reads-per-report R] [--verifier PROGRAM --replays DIR]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

seconds=10
per_server=2
connections=32
players=2000
reads=3
verifier=""
replays=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --cores-per-server) per_server="$2"; shift 2 ;;
    --connections) connections="$2"; shift 2 ;;
    --players) players="$2"; shift 2 ;;
    --reads-per-report) reads="$2"; shift 2 ;;
    --verifier) verifier="$2"; shift 2 ;;
    --replays) replays="$2"; shift 2 ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    *) echo "load.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

gemtide_ensure_packages
gemtide_build release RelWithDebInfo -- gemtide-server gemtide-load
bin="$GEMTIDE_BUILD_ROOT/release"
cores=$(nproc)
need=$((1 + 2 * per_server + 2))
if [ "$cores" -lt "$need" ]; then
  echo "load.sh: $cores cores; two servers of $per_server cores, Redis and the generator need $need" >&2
  exit 1
fi
redis_cpu=0
load_cpus="$((1 + 2 * per_server))-$((cores - 1))"

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

port_file() { sed -n 's/^gemtide-server listening on http:\/\///p' "$1"; }

run_setup() {
  local servers="$1"
  local redis_port redis_pid="" attempt
  # A port picked at random may be taken: a Redis that cannot bind exits, and the next port is tried.
  for attempt in 1 2 3 4 5; do
    redis_port=$((20000 + RANDOM % 20000))
    taskset -c "$redis_cpu" redis-server --port "$redis_port" --bind 127.0.0.1 --save "" --appendonly no \
      --dir "$work" --daemonize no --loglevel warning > "$work/redis.log" 2>&1 &
    redis_pid=$!
    pids+=("$redis_pid")
    for _ in $(seq 200); do
      redis-cli -p "$redis_port" ping >/dev/null 2>&1 && break 2
      kill -0 "$redis_pid" 2>/dev/null || break
      sleep 0.05
    done
  done
  redis-cli -p "$redis_port" ping >/dev/null 2>&1 || { cat "$work/redis.log" >&2; echo "load.sh: redis-server did not start" >&2; exit 1; }

  local check=(--unverified)
  [ -n "$verifier" ] && check=(--verifier "$verifier" --verify-workers "$per_server")
  local targets=() server_pids=()
  for i in $(seq 0 $((servers - 1))); do
    local first=$((1 + i * per_server)) last=$((i * per_server + per_server))
    taskset -c "$first-$last" "$bin/gemtide-server" --listen 127.0.0.1:0 --redis "127.0.0.1:$redis_port" \
      "${check[@]}" --workers "$connections" --rate-player 0 --rate-address 0 --rate-signin 0 --rate-read 0 \
      > "$work/server$i.out" 2> "$work/server$i.err" &
    server_pids+=($!)
    pids+=($!)
    for _ in $(seq 200); do [ -n "$(port_file "$work/server$i.out")" ] && break; sleep 0.05; done
    [ -n "$(port_file "$work/server$i.out")" ] || { cat "$work/server$i.err" >&2; exit 1; }
    targets+=(--server "$(port_file "$work/server$i.out")")
  done
  local replay_args=()
  [ -n "$replays" ] && replay_args=(--replays "$replays")
  echo
  echo "=== $servers server process(es), $per_server cores each (taskset), Redis on core $redis_cpu, generator on cores $load_cpus"
  taskset -c "$load_cpus" "$bin/gemtide-load" "${targets[@]}" --players "$players" --connections "$connections" \
    --seconds "$seconds" --reads-per-report "$reads" "${replay_args[@]}"
  for p in "${server_pids[@]}" "$redis_pid"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
}

echo "machine: $cores cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
echo "replay check: ${verifier:-none (--unverified)}"
run_setup 1
run_setup 2
