#!/usr/bin/env bash
# Installs what is missing, builds, and runs the player on FILE.oxa. With no
# file: the start demo in the window, or headless with its frames in
# build/frames/ when there is no display.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps run
scripts/build build -DORVANTA_TESTS=OFF
if [ $# -eq 0 ]; then
  demo=demos/space-menu.oxa
  [ -f "$demo" ] || demo=demos/hello.oxa
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    exec build/orvanta "$demo"
  fi
  # No display: ten seconds of the demo, every frame as a PNG.
  rm -rf build/frames
  exec build/orvanta --headless --status --timeout 10 --frames build/frames "$demo"
fi
exec build/orvanta "$@"
