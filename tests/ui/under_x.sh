#!/usr/bin/env bash
# Runs a test program in a private X session (Xvfb, no window manager), on Qt's X11
# platform, where the clipboard and the primary selection are the X server's.
#
#   tests/ui/under_x.sh <program> [arguments...]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/x_session.sh"
scratch=$(mktemp -d)
trap 'x_session_stop; rm -rf "$scratch"' EXIT
x_session_start "$scratch"
"$@"
