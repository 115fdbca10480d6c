#!/usr/bin/env bash
# Runs a test program on the bench with drive C on a small tmpfs that the test user can fill: the
# prefix's own folders of drive C are bind-mounted into it and the prefix's c: points at it for
# the run, so that the installation and the installer's folders beside it share one small drive
# (a mount point at C:\Velmora itself could not be renamed). Mounting needs root; without it the
# test is skipped (exit code 77). With --inodes, the drive holds at most N files and folders in
# all (its root and the mount points among them).
#   small_drive_c.sh [--inodes N] WINE_TEST PROGRAM.exe [ARGS...]
set -euo pipefail
options=size=16m,mode=0755
if [ "$1" = --inodes ]; then
  options+=,nr_inodes=$2
  shift 2
fi
wine_test=$1
shift
[ "$(id -u)" -eq 0 ] || { echo "${0##*/}: mounting a small drive needs root; skipped" >&2; exit 77; }
prefix=${VELMORA_BENCH_DIR:?VELMORA_BENCH_DIR is not set}/prefix
c=$prefix/drive_c
[ -d "$c" ] || { echo "${0##*/}: no bench prefix at $c" >&2; exit 1; }
small=$VELMORA_BENCH_DIR/small-c
mkdir -p "$small"
if ! mount -t tmpfs -o "$options" velmora-small-c "$small"; then
  rmdir "$small"
  echo "${0##*/}: cannot mount a small drive; skipped" >&2
  exit 77
fi
link=$prefix/dosdevices/c:
old_target=$(readlink "$link")
bound=()
cleanup() {
  set +e
  ln -sfn "$old_target" "$link"
  local d
  # Lazily: the bench's wineserver, which outlives the run, may still hold its own folders.
  for d in "${bound[@]}"; do umount -l "$small/$d"; done
  umount -l "$small"
  rmdir "$small"
}
trap cleanup EXIT
chown "$(stat -c %U "$c"):" "$small"
for d in windows users "Program Files" "Program Files (x86)" ProgramData; do
  [ -d "$c/$d" ] || continue
  mkdir "$small/$d"
  mount --bind "$c/$d" "$small/$d"
  bound+=("$d")
done
ln -sfn "$small" "$link"
"$wine_test" "$@"
