#!/usr/bin/env bash
# tests/web/run.sh ORVANTA [NAME...]: builds the web build when it is not
# up to date (build-web beside the sources), installs the test driver's
# puppeteer-core from npm once into build-web/node, and runs the browser test.
set -euo pipefail
orvanta=$(realpath "$1")
shift
cd "$(dirname "$0")/../.."
scripts/build-web build-web >/dev/null
node_dir=build-web/node
if [ ! -d "$node_dir/node_modules/puppeteer-core" ]; then
  mkdir -p "$node_dir"
  npm install --prefix "$node_dir" --no-audit --no-fund --no-save puppeteer-core@23.11.1 >/dev/null
fi
# This Node's experimental fetch breaks emscripten's tools; the test runs
# without it too.
NODE_PATH=$node_dir/node_modules exec node --no-experimental-fetch tests/web/browser_test.mjs \
  "$orvanta" build-web/player . "$@"
