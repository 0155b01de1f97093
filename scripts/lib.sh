#!/usr/bin/env bash
# Shared by the play, test and bench commands: the Debian packages the game needs
# (installed when missing) and one configure-and-build step per build folder.

GEMTIDE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
GEMTIDE_JOBS="${GEMTIDE_JOBS:-$(nproc 2>/dev/null || echo 4)}"
# Build folders live here (override to keep several checkouts or runs apart).
GEMTIDE_BUILD_ROOT="${GEMTIDE_BUILD_ROOT:-$GEMTIDE_ROOT/build}"

GEMTIDE_PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-dejavu-core
  nlohmann-json3-dev libfmt-dev libcurl4-openssl-dev libpng-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  redis-server libhiredis-dev libssl-dev openssl
  xvfb xauth clang-format
)

# Installs whatever of GEMTIDE_PACKAGES is missing (with sudo when not root).
gemtide_ensure_packages() {
  local missing=()
  local p
  for p in "${GEMTIDE_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
      echo "error: not root and sudo is not available; install: ${missing[*]}" >&2
      return 1
    fi
    sudo="sudo"
  fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# gemtide_build <folder under GEMTIDE_BUILD_ROOT> <CMAKE_BUILD_TYPE> [extra cmake arguments...] -- [targets...]
gemtide_build() {
  local name="$1" type="$2"
  shift 2
  local cmake_args=() targets=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do cmake_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  targets=("$@")
  local dir="$GEMTIDE_BUILD_ROOT/$name"
  cmake -S "$GEMTIDE_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" "${cmake_args[@]}" >/dev/null
  if [ "${#targets[@]}" -gt 0 ]; then
    cmake --build "$dir" -j "$GEMTIDE_JOBS" --target "${targets[@]}"
  else
    cmake --build "$dir" -j "$GEMTIDE_JOBS"
  fi
}
