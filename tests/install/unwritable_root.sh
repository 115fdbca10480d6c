#!/usr/bin/env bash
# Runs a test program on the bench while the root of drive C is not writable by the test user:
# the prefix's drive_c folder is made read-only on the Unix side for the run, then restored.
#   unwritable_root.sh WINE_TEST PROGRAM.exe [ARGS...]
set -euo pipefail
wine_test=$1
shift
c=${VELMORA_BENCH_DIR:?VELMORA_BENCH_DIR is not set}/prefix/drive_c
[ -d "$c" ] || { echo "${0##*/}: no bench prefix at $c" >&2; exit 1; }
# The run starts with no installation, as on a fresh machine.
rm -rf "$c/Velmora" "$c/Velmora.zip"
mode=$(stat -c %a "$c")
trap 'chmod "$mode" "$c"' EXIT
chmod 555 "$c"
"$wine_test" "$@"
