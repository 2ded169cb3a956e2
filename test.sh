#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps
tools/check-includes src
jobs=$(nproc)

scripts/build build -DORVANTA_TESTS=ON
(cd build && ctest --output-on-failure -j "$jobs")

scripts/build build-asan -DORVANTA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DORVANTA_TESTS=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$jobs")
