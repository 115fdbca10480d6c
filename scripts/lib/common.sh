# Shared settings of the project's scripts; sourced, not run.
VELMORA_TEST_USER=${VELMORA_TEST_USER:-velmora}
VELMORA_TRIPLET=i686-w64-mingw32

die() { echo "${0##*/}: $*" >&2; exit 1; }

# grant_test_user PATH...: lets the test user reach each PATH (read, and traverse its folders).
# A checkout or build folder may lie under a folder closed to others (/root, a mktemp -d folder):
# an ACL entry for the test user alone opens the way without opening it to everyone.
grant_test_user() {
  local p d
  for p in "$@"; do
    [ -e "$p" ] || continue
    runuser -u "$VELMORA_TEST_USER" -- test -r "$p" && continue
    d=$(cd "$(dirname "$p")" && pwd)
    while [ "$d" != / ]; do
      runuser -u "$VELMORA_TEST_USER" -- test -x "$d" || setfacl -m "u:$VELMORA_TEST_USER:x" "$d"
      d=$(dirname "$d")
    done
    runuser -u "$VELMORA_TEST_USER" -- test -r "$p" || setfacl -R -m "u:$VELMORA_TEST_USER:rX" "$p"
  done
}
