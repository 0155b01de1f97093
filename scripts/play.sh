#!/usr/bin/env bash
# Plays the game: installs what is missing, builds, and opens the window.
# Any arguments go to the program (see: scripts/play.sh --help).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

gemtide_ensure_packages
gemtide_build release RelWithDebInfo -- gemtide
exec "$GEMTIDE_BUILD_ROOT/release/gemtide" "$@"
