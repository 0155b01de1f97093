#!/usr/bin/env bash
# Re-records the golden replays in tests/replay/golden from their seeds and bots.
# Run it after a deliberate change of the rules (raise RulesVersion in
# src/board/RulesVersion.hpp in the same change), then review the diff it shows
# and commit the new goldens with the rules change.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

gemtide_ensure_packages
gemtide_build release RelWithDebInfo -- gemtide-tests
GEMTIDE_REGOLD=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$GEMTIDE_BUILD_ROOT/release/gemtide-tests" --gtest_filter='GoldenReplays.*'
git -C "$GEMTIDE_ROOT" diff --stat -- tests/replay/golden
