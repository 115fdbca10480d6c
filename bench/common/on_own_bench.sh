#!/usr/bin/env bash
# Runs a benchmark on a Wine bench of its own (prefix, wineserver and Xvfb under BENCH_DIR, the
# prefix made on first use), apart from the tests' bench, and stops that bench's servers when the
# benchmark ends, however it ends: a server left running keeps the build tool's output open, and
# the build would not return after the figures.
#   on_own_bench.sh BENCH_DIR COMMAND [ARGS...]   (COMMAND runs its programs by scripts/wine-test)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export VELMORA_BENCH_DIR=$1
shift
trap '"$top/scripts/wine-test" --cleanup' EXIT
"$@"
