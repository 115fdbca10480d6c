#!/usr/bin/env bash
# check_stack_protector.sh PROGRAM.exe.map ARCHIVE...: the program links libssp's stack-check
# failure (its linker map, GNU ld's or lld's, names ssp.o), and each archive, built with
# -fstack-protector-strong, calls it from the functions that got a stack cookie.
set -euo pipefail
map=$1
shift
grep -Eq 'libssp\.a\(ssp\.o\)|[[:space:]]ssp\.o:\(' "$map" || { echo "no stack protector linked: libssp's ssp.o is not in $map"; exit 1; }
for archive in "$@"; do
  # i686 symbols carry a leading underscore: __stack_chk_fail is ___stack_chk_fail.
  symbols=$(i686-w64-mingw32-nm "$archive" 2>/dev/null)
  if ! grep -q ' U ___stack_chk_fail$' <<<"$symbols"; then
    echo "built without stack cookies: $(basename "$archive")"
    exit 1
  fi
done
echo "stack cookies in: $(for a in "$@"; do basename "$a"; done | tr '\n' ' ')"
