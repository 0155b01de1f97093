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
  xvfb xauth xdotool clang-format
  python3 appstream desktop-file-utils # the program checks (tests/app/checks) and the install check
)

# The fuzzing tools (scripts/fuzz.sh, scripts/reliability.sh; the test command
# uses them when they are there).
GEMTIDE_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)

# Installs whatever of the named packages (default: GEMTIDE_PACKAGES) is missing
# (with sudo when not root).
gemtide_ensure_packages() {
  local wanted=("$@")
  [ "${#wanted[@]}" -gt 0 ] || wanted=("${GEMTIDE_PACKAGES[@]}")
  local missing=()
  local p
  for p in "${wanted[@]}"; do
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

# True when clang 14 and its libFuzzer runtime are installed.
gemtide_have_libfuzzer() {
  command -v clang++-14 >/dev/null 2>&1 &&
    ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1
}

# Configures and builds the libFuzzer targets with clang into GEMTIDE_BUILD_ROOT/fuzz.
gemtide_build_fuzzers() {
  local dir="$GEMTIDE_BUILD_ROOT/fuzz"
  cmake -S "$GEMTIDE_ROOT/fuzz" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null &&
    cmake --build "$dir" -j "$GEMTIDE_JOBS" "$@"
}

# The fuzz targets (fuzz/<name>.cpp, corpus in fuzz/corpus/<name>, dictionary in fuzz/dict/<name>.dict).
GEMTIDE_FUZZ_TARGETS=(record prefs_store csv_table csv_text input_script wav replay_reader)

# LD_PRELOAD for a sanitizer build in a window: the sanitizer runtime first, then
# the system libraries SDL loads and unloads again at exit, kept loaded so that
# LeakSanitizer can still name them for scripts/lsan-system.supp.
gemtide_window_preload() {
  local list
  list="$(gcc -print-file-name=libasan.so)"
  local lib
  for lib in libGL.so.1 libGLX.so.0 libGLX_mesa.so.0 libglapi.so.0 libGLdispatch.so.0 dri/swrast_dri.so \
      libX11.so.6 libX11-xcb.so.1 libXext.so.6 libXi.so.6 libXrandr.so.2 libXcursor.so.1 libXss.so.1 \
      libxcb.so.1 libdbus-1.so.3; do
    [ -e "/usr/lib/x86_64-linux-gnu/$lib" ] && list="$list /usr/lib/x86_64-linux-gnu/$lib"
  done
  echo "$list"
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
