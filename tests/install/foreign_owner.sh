#!/usr/bin/env bash
# Runs the install tests that need something of another owner where the installation goes: made
# on the Unix side by root (Wine reports a folder or file of another Unix user as owned by
# someone else), world-writable, so that only the owner rule keeps the install out of it.
#   foreign_owner.sh WINE_TEST INSTALL_TEST.exe [ARGS...]
set -euo pipefail
wine_test=$1
shift
[ "$(id -u)" -eq 0 ] || { echo "${0##*/}: needs root to make files of another owner" >&2; exit 77; }
c=${VELMORA_BENCH_DIR:?VELMORA_BENCH_DIR is not set}/prefix/drive_c
[ -d "$c" ] || { echo "${0##*/}: no bench prefix at $c" >&2; exit 1; }
user=$(stat -c %U "$c")
trap 'rm -rf "$c"/Velmora "$c"/Velmora.zip "$c"/Velmora~*' EXIT

# Someone else's C:\Velmora: refused, nothing unpacked into it.
rm -rf "$c/Velmora" "$c/Velmora.zip"
mkdir -m 777 "$c/Velmora"
"$wine_test" "$@" --gtest_filter=InstallForeignOwner.FolderIsRefused

# Someone else's file in the user's own C:\Velmora: replaced by a new file of the installer's.
rm -rf "$c/Velmora"
install -d -o "$user" "$c/Velmora"
echo foreign >"$c/Velmora/About.doc"
chmod 666 "$c/Velmora/About.doc"
"$wine_test" "$@" --gtest_filter=InstallForeignOwner.FileIsReplaced
owner=$(stat -c %U "$c/Velmora/About.doc")
[ "$owner" = "$user" ] || { echo "${0##*/}: About.doc still belongs to $owner" >&2; exit 1; }
# Someone else's file is never deleted: it stays in the old tree's aside folder, the only thing
# left of it.
left=$(cd "$c" && find Velmora~* -print 2>/dev/null | sort | tr '\n' ' ')
case $left in
  "Velmora~old-"*" Velmora~old-"*"/About.doc ") ;;
  *) echo "${0##*/}: left beside the installation: $left" >&2; exit 1 ;;
esac
owner=$(stat -c %U "$c"/Velmora~old-*/About.doc)
[ "$owner" != "$user" ] || { echo "${0##*/}: the aside About.doc is not someone else's" >&2; exit 1; }
