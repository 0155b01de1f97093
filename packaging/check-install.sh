#!/usr/bin/env bash
# Installs the built game into a fresh temporary prefix and runs the installed
# program from an unrelated folder, with the build tree out of its reach: its
# version, a headless game that draws a popup (art, fonts, sounds and the
# catalogue come from share/gemtide/assets), the desktop entry, the icons in
# every hicolor size and the AppStream file in their places, and no build path
# in the program's data.
#   check-install.sh <build folder> <build number>
set -euo pipefail
build=$(cd "$1" && pwd)
number=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "install check: $*" >&2
  exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed: $(tail -5 "$work/install.log")"

id=com.gemtidestudio.gemtide
for f in bin/gemtide "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
  "share/icons/hicolor/scalable/apps/$id.svg" share/gemtide/assets/DataTable/SoundTable.csv \
  share/gemtide/assets/fonts/DejaVuSans.ttf share/gemtide/assets/Sound/Button.wav \
  share/gemtide/assets/art/UI/popup_frame.svg share/gemtide/assets/Cloud/MoreGame/Images/pebble_pilot.png; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
# Each icon is a PNG of its folder's size.
for s in 16 24 32 48 64 128 256 512; do
  png=$prefix/share/icons/hicolor/${s}x${s}/apps/$id.png
  [ -f "$png" ] || fail "no ${s}x${s} icon"
  read -r w h < <(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); assert d[:8]==b"\x89PNG\r\n\x1a\n"; print(*struct.unpack(">II", d[16:24]))' "$png") ||
    fail "the ${s}x${s} icon is no PNG"
  [ "$w" = "$s" ] && [ "$h" = "$s" ] || fail "the ${s}x${s} icon is ${w}x${h}"
done
grep -q "^Exec=gemtide$" "$prefix/share/applications/$id.desktop" || fail "the desktop entry does not start gemtide"
grep -q "<release version=\"$number\"" "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo names another version"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/$id.desktop" || fail "desktop-file-validate refused the entry"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" 2>&1 ||
    fail "appstreamcli refused the metainfo: $(cat "$work/appstream.log")"
fi

# The program's read-only data holds no path of the build tree (debug sections may).
if command -v objcopy >/dev/null; then
  objcopy -O binary --only-section=.rodata "$prefix/bin/gemtide" "$work/rodata.bin"
  if grep -qF "$build" "$work/rodata.bin"; then fail "the program names the build folder $build"; fi
fi

# Run from elsewhere, with its own home, data and cache folders and no asset override.
mkdir -p "$work/elsewhere" "$work/home"
cd "$work/elsewhere"
run() { env -u GEMTIDE_ASSETS -u GEMTIDE_CACHE_DIR HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
  XDG_CACHE_HOME="$work/home/cache" "$prefix/bin/gemtide" "$@"; }
[ "$(run --version)" = "gemtide $number" ] || fail "--version printed '$(run --version)', not 'gemtide $number'"
run --headless --frames 20000 --popup moregames --screenshot shot.png --print-player >out.txt 2>err.txt ||
  fail "the installed game failed: $(tail -5 err.txt)"
grep -q '^score=0 moves=0 turns=0' out.txt || fail "no summary line: $(cat out.txt)"
grep -q '^coins=0 ' out.txt || fail "no player line: $(cat out.txt)"
if grep -Ei 'missing|no asset folder|cannot|unreadable' err.txt; then fail "the installed game could not find everything"; fi
[ -s shot.png ] || fail "no screenshot"
echo "installed into $prefix and ran from $work/elsewhere: $(head -1 out.txt)"
