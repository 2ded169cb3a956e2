#!/usr/bin/env bash
# Installs what is missing, builds, and runs the player on FILE.oxa
# (on a bundled demo when no file is given).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
scripts/build build
if [ $# -eq 0 ]; then
  exec build/orvanta --headless --status --print-globals demos/hello.oxa
fi
exec build/orvanta "$@"
