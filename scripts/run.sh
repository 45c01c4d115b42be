#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=${VELLARO_JOBS:-$(nproc)}
program=build/release/ui/vellaro

scripts/deps.sh
cmake --preset release
cmake --build --preset release --parallel "$jobs" --target vellaro

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset); the window may not open." >&2
fi
exec "$program"
