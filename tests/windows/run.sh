#!/usr/bin/env bash
# The Windows build's tests under Wine, on a private X session (Xvfb and openbox):
#
#   tests/windows/run.sh <windows-app build tree> <installer> <installer of a later version>
#
# First every ctest test of the tree: the core's suites and the window's Qt Test suites, these on
# Qt's windows platform (Wine draws on the X server). Then the installer's end-to-end test.
set -euo pipefail
build=$(realpath "$1")
setup=$(realpath "$2")
later_setup=$(realpath "$3")
here=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
jobs=${VELLARO_JOBS:-$(nproc)}
# At least four at once: under Wine the tests wait far more than they compute.
test_jobs=${VELLARO_TEST_JOBS:-$((jobs < 4 ? 4 : jobs))}

source "$here/../e2e/x_session.sh"
scratch=$(mktemp -d)
trap 'x_session_stop; rm -rf "$scratch"' EXIT
x_session_start "$scratch" openbox

export VELLARO_WINE_DISPLAY=1
status=0
(cd "$here/../.." && ctest --preset windows-app --parallel "$test_jobs") || status=1
x_session_stop

bash "$here/e2e_installer.sh" "$setup" "$build/stage" "$later_setup" || status=1
exit $status
