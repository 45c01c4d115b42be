#!/usr/bin/env bash
# Installs what is missing, then configures, builds and runs every test registered with ctest:
# the core's tests and the window's (offscreen). Fails when a test fails.
#
#   scripts/test.sh [preset]     preset: ci (default), dev, release, sanitize, aarch64, windows, fuzz
#
# VELLARO_JOBS overrides the number of parallel jobs (default: all processors); VELLARO_TEST_JOBS
# the number of tests at once (default: as many, and at least 4: most tests spend their time
# waiting on timers, servers and other processes, and on two processors four at once take half
# the time that two do).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

preset=${1:-ci}
jobs=${VELLARO_JOBS:-$(nproc)}
test_jobs=${VELLARO_TEST_JOBS:-$((jobs < 4 ? 4 : jobs))}

# The cross build and the fuzzers need more than the test frameworks and the X session.
case $preset in
    aarch64 | fuzz) scripts/deps.sh ci ;;
    *) scripts/deps.sh test ;;
esac
cmake --preset "$preset"
cmake --build --preset "$preset" --parallel "$jobs"
QT_QPA_PLATFORM=offscreen ctest --preset "$preset" --parallel "$test_jobs"
