#!/usr/bin/env bash
# links_test.sh WINE_TEST PROGRAM.exe [ARGS...]: plants links in drive C from the Unix side, as
# the test user, runs PROGRAM under Wine, then removes them. Wine 8 cannot make links itself
# (CreateSymbolicLinkA creates nothing, junctions are not supported); a Unix symbolic link is
# what it shows as a link: a folder link with FILE_ATTRIBUTE_REPARSE_POINT, a file link as a
# plain file, both resolving to their target.
set -euo pipefail

wine_test=$1
shift
. "$(cd "$(dirname "$wine_test")" && pwd)/lib/common.sh"
bench=${VELMORA_BENCH_DIR:?VELMORA_BENCH_DIR is not set}
c=$bench/prefix/drive_c
targets=$bench/link-targets  # outside the prefix

as_test_user() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u "$VELMORA_TEST_USER" -- "$@"; else "$@"; fi
}

# rm on a link removes the link, never its target.
remove_links() { as_test_user rm -rf "$c/Velmora" "$c/lk" "$targets"; }

remove_links
as_test_user bash -euc '
  c=$1 t=$2
  mkdir -p "$t/outside" "$c/lk/sys" "$c/lk/realdest" "$c/lk/la" "$c/lk/lb/Velmora" \
           "$c/lk/lc/Velmora" "$c/lk/ld/Velmora" "$c/lk/lh/Velmora" "$c/lk/lw"
  echo victim >"$c/lk/victim.txt"
  ln -s "$c/lk/sys" "$c/Velmora"                          # C:\Velmora, into drive C
  ln -s "$c/lk/sys" "$c/lk/la/Velmora"
  ln -s "$c/windows" "$c/lk/lw/Velmora"                   # into C:\windows itself
  ln -s "$t/outside" "$c/lk/lb/Velmora/sub"               # deeper, out of the prefix
  ln -s "$c/lk/victim.txt" "$c/lk/lc/Velmora/f.txt"       # a file
  ln -s "$t/outside/made.txt" "$c/lk/ld/Velmora/g.txt"    # dangling
  ln -s "$c/lk/realdest" "$c/lk/le"                       # a destination that is a link
' links "$c" "$targets"

set +e
"$wine_test" "$@"
rc=$?
set -e
remove_links
exit $rc
