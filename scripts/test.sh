#!/usr/bin/env bash
# Installs what is missing, then configures, builds and runs every test registered with ctest:
# the core's tests and the window's (offscreen). Fails when a test fails.
#
#   scripts/test.sh [preset]     preset: ci (default), dev, release, sanitize, aarch64, windows, fuzz
#
# VELLARO_JOBS overrides the number of parallel jobs (default: all processors).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

preset=${1:-ci}
jobs=${VELLARO_JOBS:-$(nproc)}

scripts/deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset" --parallel "$jobs"
QT_QPA_PLATFORM=offscreen ctest --preset "$preset" --parallel "$jobs"
