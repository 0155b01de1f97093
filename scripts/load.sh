#!/usr/bin/env bash
# Load run on loopback: one Redis, then one and two gemtide-server processes in
# front of it, then two that read from a Redis replica (replicaof), each pinned
# to its own cores with taskset, and gemtide-load on the remaining cores. Prints
# the machine, the core layout and the generator's table for each setup.
#
#   scripts/load.sh [--seconds S] [--cores-per-server K] [--connections C] [--players N]
#                   [--reads-per-report R] [--verify [--games N]]
#
# --verify checks every report with gemtide-verify (the game's own rules) and
# reports real games: N bot games (default 3000) recorded by the game first.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

seconds=10
per_server=2
connections=32
players=2000
reads_per_report=3
verify=0
games=3000
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --cores-per-server) per_server="$2"; shift 2 ;;
    --connections) connections="$2"; shift 2 ;;
    --players) players="$2"; shift 2 ;;
    --reads-per-report) reads_per_report="$2"; shift 2 ;;
    --verify) verify=1; shift ;;
    --games) games="$2"; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "load.sh: unknown option '$1'" >&2; exit 2 ;;
  esac
done

gemtide_ensure_packages
gemtide_build release RelWithDebInfo -- gemtide-server gemtide-load gemtide gemtide-verify
bin="$GEMTIDE_BUILD_ROOT/release"
cores=$(nproc)
need=$((2 + 2 * per_server + 2))
if [ "$cores" -lt "$need" ]; then
  echo "load.sh: $cores cores; two servers of $per_server cores, Redis, its replica and the generator need $need" >&2
  exit 1
fi
redis_cpu=0
replica_cpu=1
load_cpus="$((2 + 2 * per_server))-$((cores - 1))"

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# CPU seconds a process and its reaped children (verifiers) have used, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 + $16 + $17 }' "/proc/$1/stat"; }
redis_cpu_seconds() { redis-cli -p "$1" info cpu | awk -F: '/^used_cpu_(sys|user):/ { s += $2 } END { print s }'; }

port_file() { sed -n 's/^gemtide-server listening on http:\/\///p' "$1"; }

# Starts redis-server on a free port on core $1 (more options after it); sets
# started_port and started_pid.
start_redis() {
  local cpu="$1" attempt
  shift
  # A port picked at random may be taken: a Redis that cannot bind exits, and the next port is tried.
  for attempt in 1 2 3 4 5; do
    started_port=$((20000 + RANDOM % 20000))
    taskset -c "$cpu" redis-server --port "$started_port" --bind 127.0.0.1 --save "" --appendonly no \
      --dir "$work" --dbfilename "dump-$started_port.rdb" --daemonize no --loglevel warning "$@" \
      > "$work/redis-$started_port.log" 2>&1 &
    started_pid=$!
    pids+=("$started_pid")
    for _ in $(seq 200); do
      redis-cli -p "$started_port" ping >/dev/null 2>&1 && return 0
      kill -0 "$started_pid" 2>/dev/null || break
      sleep 0.05
    done
  done
  cat "$work/redis-$started_port.log" >&2
  echo "load.sh: redis-server did not start" >&2
  exit 1
}

run_setup() { # <servers> [replica]
  local servers="$1" replica="${2:-}"
  start_redis "$redis_cpu"
  local redis_port="$started_port" redis_pids=("$started_pid") reads=() where="Redis on core $redis_cpu"
  if [ -n "$replica" ]; then
    start_redis "$replica_cpu" --replicaof 127.0.0.1 "$redis_port"
    redis_pids+=("$started_pid")
    reads=(--redis-read "127.0.0.1:$started_port")
    for _ in $(seq 200); do
      redis-cli -p "$started_port" info replication | grep -q master_link_status:up && break
      sleep 0.05
    done
    where="Redis primary on core $redis_cpu, every read from its replica on core $replica_cpu"
  fi

  local check=(--unverified)
  [ "$verify" = 1 ] && check=(--verifier "$bin/gemtide-verify" --verify-workers "$per_server")
  local targets=() server_pids=()
  for i in $(seq 0 $((servers - 1))); do
    local first=$((2 + i * per_server)) last=$((1 + i * per_server + per_server))
    taskset -c "$first-$last" "$bin/gemtide-server" --listen 127.0.0.1:0 --redis "127.0.0.1:$redis_port" \
      "${reads[@]}" "${check[@]}" --workers "$connections" --rate-player 0 --rate-address 0 --rate-signin 0 \
      --rate-read 0 > "$work/server$i.out" 2> "$work/server$i.err" &
    server_pids+=($!)
    pids+=($!)
    for _ in $(seq 200); do [ -n "$(port_file "$work/server$i.out")" ] && break; sleep 0.05; done
    [ -n "$(port_file "$work/server$i.out")" ] || { cat "$work/server$i.err" >&2; exit 1; }
    targets+=(--server "$(port_file "$work/server$i.out")")
  done
  local replay_args=()
  [ "$verify" = 1 ] && replay_args=(--replays "$work/games")
  echo
  echo "=== $servers server process(es) on cores 2-$((1 + servers * per_server)), $per_server each (taskset); $where; generator on cores $load_cpus; load average $(cut -d' ' -f1 /proc/loadavg)"
  local before=() redis_before replica_before="" started
  for p in "${server_pids[@]}"; do before+=("$(cpu_ticks "$p")"); done
  redis_before=$(redis_cpu_seconds "$redis_port")
  [ -n "$replica" ] && replica_before=$(redis_cpu_seconds "$started_port")
  started=$(date +%s.%N)
  taskset -c "$load_cpus" "$bin/gemtide-load" "${targets[@]}" --players "$players" --connections "$connections" \
    --seconds "$seconds" --reads-per-report "$reads_per_report" "${replay_args[@]}"
  # Where the cores went during the run (sign-ins included): cores busy on average.
  local wall busy="" i=0 hz
  wall=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
  hz=$(getconf CLK_TCK)
  busy_of() { awk -v from="$1" -v to="$2" -v per="$3" -v wall="$wall" 'BEGIN { printf "%.2f", (to - from) / per / wall }'; }
  for p in "${server_pids[@]}"; do
    busy+="server$i $(busy_of "${before[$i]}" "$(cpu_ticks "$p")" "$hz"), "
    i=$((i + 1))
  done
  busy+="Redis primary $(busy_of "$redis_before" "$(redis_cpu_seconds "$redis_port")" 1)"
  [ -n "$replica" ] && busy+=", replica $(busy_of "$replica_before" "$(redis_cpu_seconds "$started_port")" 1)"
  echo "  cores busy (verifiers counted with their server): $busy"
  local refused
  refused=$(redis-cli -p "$redis_port" hgetall gt:refusals | paste -sd' ')
  echo "  refusals counted in Redis: ${refused:-none}"
  for p in "${server_pids[@]}" "${redis_pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
}

if [ "$verify" = 1 ]; then
  # Real games to report: 60-s Blitz games played by the bot, recorded by the game.
  mkdir -p "$work/games"
  start=$(date +%s)
  seq 1 "$games" | taskset -c "$load_cpus" xargs -P "$((cores - 2 - 2 * per_server))" -I{} \
    "$bin/gemtide" --headless --mode blitz --seed {} --bot --seconds 70 --record "$work/games/{}.replay" >/dev/null 2>&1
  echo "recorded $games Blitz games in $(( $(date +%s) - start )) s ($(du -sh "$work/games" | cut -f1))"
fi
echo "machine: $cores cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo "replay check: $([ "$verify" = 1 ] && echo "gemtide-verify, $per_server workers per server" || echo "none (--unverified)")"
run_setup 1
run_setup 2
run_setup 2 replica
