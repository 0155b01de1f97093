#!/usr/bin/env bash
# Include directions: the engine (src/platform without sdl/) knows no game and no
# window, the SDL backend knows no game, the game knows no window, backend, app
# or server, and the game's folders stack in one order:
#   presentation < player < services < board < replay < flow < popups < lobby < title
# (a folder includes only its own and lower ones; board/BoardTypes.hpp, the game's
# shared enumerations, may be included from any of them). Prints every include
# against the direction and exits non-zero when there is one.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1

grep -rnE --include='*.cpp' --include='*.hpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' src |
  awk '
  BEGIN {
    rank["presentation"] = 0; rank["player"] = 1; rank["services"] = 2
    rank["board"] = 3; rank["replay"] = 4; rank["flow"] = 5; rank["popups"] = 6
    rank["lobby"] = 7; rank["title"] = 8
    bad = 0
  }
  function report(why) { printf "include against the direction: %s: %s (%s)\n", file, inc, why; bad = 1 }
  {
    split($0, at, ":"); file = at[1]
    line = substr($0, length(at[1]) + length(at[2]) + 3)
    system_header = line ~ /#[[:space:]]*include[[:space:]]*</
    inc = line; sub(/^[^"<]*["<]/, "", inc); sub(/[">].*$/, "", inc)
    n = split(file, p, "/"); top = p[2]; subdir = (n > 3) ? p[3] : ""
    m = split(inc, q, "/"); itop = q[1]; isub = (m > 2) ? q[2] : ""

    if (top == "platform") {
      if (!system_header && itop != "platform") report("the engine and its backends include no game, app or server code")
      else if (subdir != "sdl" && itop == "platform" && isub == "sdl") report("only the app knows the SDL backend")
    } else if (top in rank) {
      if (system_header) {
        if (inc ~ /^(SDL|curl\/)/) report("the game includes no SDL or curl header")
      } else if (itop == "platform") {
        if (isub == "sdl" || isub == "headless" || isub == "net") report("the game knows the engine, not its backends")
      } else if (itop == "app" || itop == "server") {
        report("the game includes no app or server code")
      } else if (itop == "online") {
        if (top != "services") report("only the services speak the online protocol")
      } else if (inc != "board/BoardTypes.hpp") {
        if (!(itop in rank)) report("not a game folder")
        else if (rank[itop] > rank[top]) report(top " sits below " itop)
      }
    } else if (top == "online") {
      if (!system_header && itop != "online") report("the protocol stands alone")
    } else if (top == "server") {
      if (!system_header && itop != "server" && itop != "online") report("the server includes only itself and the protocol")
    }
  }
  END {
    if (bad) exit 1
    print "includes keep their directions"
  }'
