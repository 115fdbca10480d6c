# Shared settings of the project's scripts; sourced, not run.
VELMORA_TEST_USER=${VELMORA_TEST_USER:-velmora}
VELMORA_TRIPLET=i686-w64-mingw32

die() { echo "${0##*/}: $*" >&2; exit 1; }
