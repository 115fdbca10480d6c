#!/usr/bin/env bash
# check_empty_class_args.sh BUILD_DIR GCC_LIBRARY.a...: no function that takes one of the standard
# library's empty tag classes by value is both compiled by Clang (an object of BUILD_DIR) and
# defined by a library that GCC built. For i686-w64-mingw32 Clang 14 passes such an argument in
# no stack slot and GCC in one, and member functions pop their own arguments (thiscall): when the
# linker picks one compiler's copy for the other's callers, the stack ends up 4 bytes off
# (llvm-project#58255). Clang at -O3 inlines these helpers; at -Os it keeps, for instance,
# basic_string::_M_construct<const char*>(..., forward_iterator_tag), which libstdc++'s own
# constructors call.
set -euo pipefail
build=$1
shift

tags='St20forward_iterator_tag|St18input_iterator_tag|St26bidirectional_iterator_tag'
tags+='|St26random_access_iterator_tag|St11__true_type|St12__false_type'
tags+='|St17integral_constantIbLb[01]EE'

# Functions that the objects or libraries given define and that name one of the tags.
functions() {
  xargs -0 -r i686-w64-mingw32-nm --defined-only 2>/dev/null | awk '$2 ~ /^[TtWw]$/ && $3 !~ /^\./ {print $3}' |
    { grep -E "$tags" || true; } | sort -u
}

clang_side=$(find "$build" -name '*.obj' -print0 | functions)
gcc_side=$(printf '%s\0' "$@" | functions)
both=$(comm -12 <(echo "$clang_side") <(echo "$gcc_side") | grep . || true)
if [ -n "$both" ]; then
  echo "compiled by Clang and defined by a GCC-built library (an empty class argument apart):"
  i686-w64-mingw32-c++filt <<<"$both"
  exit 1
fi
