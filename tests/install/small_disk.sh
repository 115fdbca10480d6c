#!/usr/bin/env bash
# Runs a test program on the bench with a small disk that the test user can fill: a 64 KiB tmpfs
# mounted for the run at <bench>/small-disk, whose Unix path goes to the program as its first
# argument. Mounting needs root; without it the test is skipped (exit code 77).
#   small_disk.sh WINE_TEST PROGRAM.exe [ARGS...]
set -euo pipefail
wine_test=$1
program=$2
shift 2
[ "$(id -u)" -eq 0 ] || { echo "${0##*/}: mounting a small disk needs root; skipped" >&2; exit 77; }
disk=${VELMORA_BENCH_DIR:?VELMORA_BENCH_DIR is not set}/small-disk
mkdir -p "$disk"
if ! mount -t tmpfs -o size=64k,mode=0755 velmora-small-disk "$disk"; then
  rmdir "$disk"
  echo "${0##*/}: cannot mount a small disk; skipped" >&2
  exit 77
fi
trap 'umount "$disk"; rmdir "$disk"' EXIT
chown "${VELMORA_TEST_USER:-velmora}:" "$disk"
"$wine_test" "$program" "$disk" "$@"
