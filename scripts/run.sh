#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and starts it. The `app` tree holds
# the program alone, so neither the test frameworks nor the benchmark library are needed.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=${VELLARO_JOBS:-$(nproc)}
program=build/app/ui/vellaro

scripts/deps.sh run
cmake --preset app
cmake --build --preset app --parallel "$jobs" --target vellaro

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset); the window may not open." >&2
fi
exec "$program"
