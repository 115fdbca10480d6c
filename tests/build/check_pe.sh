#!/usr/bin/env bash
# check_pe.sh PROGRAM.exe: the program imports only Windows' own DLLs and is linked with
# ASLR (dynamic base) and DEP (NX compatible).
set -euo pipefail
exe=$1
dump=$(i686-w64-mingw32-objdump -p "$exe")

allowed='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comctl32|comdlg32|version|msvcrt|ntdll|shlwapi|psapi)\.dll$'
bad=$(grep -i 'DLL Name:' <<<"$dump" | awk '{print tolower($3)}' | grep -Ev "$allowed" || true)
if [ -n "$bad" ]; then
  echo "imports DLLs that are not Windows' own:" $bad
  exit 1
fi

flags=$(awk '/^DllCharacteristics/ {print $2}' <<<"$dump")
(( 0x$flags & 0x40 )) || { echo "not linked with dynamic base (ASLR): $flags"; exit 1; }
(( 0x$flags & 0x100 )) || { echo "not NX compatible (DEP): $flags"; exit 1; }
echo "imports: $(grep -i 'DLL Name:' <<<"$dump" | awk '{print $3}' | tr '\n' ' ')"
