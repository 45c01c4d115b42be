# What the check scripts share; source it. Sets root (the source tree), jobs and scratch, a
# directory removed on exit, and defines step <title> and fail <message>.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${VELLARO_JOBS:-$(nproc)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

step() { printf '\n--- %s\n' "$*"; }
fail() { echo "$(basename "$0"): $*" >&2; exit 1; }
