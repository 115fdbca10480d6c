#!/usr/bin/env bash
# check_pe.sh PROGRAM.exe: the program imports only KnownDLLs, is linked with ASLR (dynamic base)
# with its base relocations, and DEP (NX compatible), and its load configuration has DependentLoadFlags
# LOAD_LIBRARY_SEARCH_SYSTEM32, so that Windows resolves its imports from System32 alone; it is
# large-address-aware and its resources (the payload among them) lie in a read-only section that
# starts on a page of the file (tools/read_only_rsrc.py says why).
#
# KnownDLLs are loaded from System32 whatever the search order (Microsoft, "Dynamic-link library
# search order": https://learn.microsoft.com/en-us/windows/win32/dlls/dynamic-link-library-search-order,
# the list being the registry key HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\KnownDLLs).
# That is what protects the imports on the oldest Windows the program runs on, 7 SP1, which reads
# no DependentLoadFlags (Windows 10 1607 and later do). The names below are that key's values on
# Windows 7 SP1, less those that Windows 10 no longer lists (lpk, usp10, urlmon, wininet,
# iertutil). Not in it, so not allowed: comctl32 and version, among others, which a planted copy
# beside the program could stand in for, and the later additions combase, coml2, gdiplus and
# shcore.
set -euo pipefail
exe=$1
dump=$(i686-w64-mingw32-objdump -p "$exe")

known='advapi32|clbcatq|comdlg32|difxapi|gdi32|imagehlp|imm32|kernel32|msctf|msvcrt|normaliz'
known+='|nsi|ole32|oleaut32|psapi|rpcrt4|sechost|setupapi|shell32|shlwapi|user32|wldap32|ws2_32'
bad=$(grep -i 'DLL Name:' <<<"$dump" | awk '{print tolower($3)}' | grep -Ev "^($known)\.dll$" || true)
if [ -n "$bad" ]; then
  echo "imports DLLs that are not KnownDLLs:" $bad
  exit 1
fi

flags=$(awk '/^DllCharacteristics/ {print $2}' <<<"$dump")
(( 0x$flags & 0x40 )) || { echo "not linked with dynamic base (ASLR): $flags"; exit 1; }
(( 0x$flags & 0x100 )) || { echo "not NX compatible (DEP): $flags"; exit 1; }
# The loader moves an image only with its base relocations (data directory entry 5); one whose
# relocations are stripped (IMAGE_FILE_RELOCS_STRIPPED, 0x1) is loaded at its preferred base or
# not at all, whatever the dynamic-base flag says.
characteristics=$(awk '/^Characteristics/ {print $2}' <<<"$dump")
(( characteristics & 0x1 )) && { echo "base relocations stripped: $characteristics"; exit 1; }
read -r reloc_size < <(awk '$1 == "Entry" && $2 == "5" {print "0x" $4}' <<<"$dump")
(( reloc_size != 0 )) || { echo "no base relocations"; exit 1; }

# The load configuration: data directory entry 10, found in its section, DependentLoadFlags at
# offset 54 of IMAGE_LOAD_CONFIG_DIRECTORY32 (inside the structure's own Size).
read -r rva size < <(awk '$1 == "Entry" && $2 == "a" {print "0x" $3, "0x" $4}' <<<"$dump")
(( rva != 0 && size != 0 )) || { echo "no load configuration"; exit 1; }
base=0x$(awk '/^ImageBase/ {print $2}' <<<"$dump")
offset=
while read -r _ _ vsize vma _ fileoff _; do
  at=$((base + rva))
  (( at >= 0x$vma && at < 0x$vma + 0x$vsize )) && offset=$((0x$fileoff + at - 0x$vma))
done < <(i686-w64-mingw32-objdump -h "$exe" | awk '$1 ~ /^[0-9]+$/')
[ -n "$offset" ] || { echo "the load configuration lies in no section"; exit 1; }
u32() { od -An -tu4 -j "$1" -N4 "$exe" | tr -d ' '; }
u16() { od -An -tu2 -j "$1" -N2 "$exe" | tr -d ' '; }
struct_size=$(u32 "$offset")
(( struct_size >= 56 )) || { echo "load configuration of $struct_size bytes has no DependentLoadFlags"; exit 1; }
dependent=$(u16 $((offset + 54)))
(( dependent == 0x800 )) || { printf 'DependentLoadFlags 0x%x, not LOAD_LIBRARY_SEARCH_SYSTEM32\n' "$dependent"; exit 1; }

echo "imports: $(grep -i 'DLL Name:' <<<"$dump" | awk '{print $3}' | tr '\n' ' ')"
printf 'load configuration: %d bytes, DependentLoadFlags 0x%x\n' "$struct_size" "$dependent"

(( characteristics & 0x20 )) || { echo "not large-address-aware: $characteristics"; exit 1; }
rsrc=$(i686-w64-mingw32-objdump -h "$exe" | awk '$2 == ".rsrc" {getline; print}')
[ -n "$rsrc" ] || { echo "no resource section"; exit 1; }
[[ $rsrc == *READONLY* ]] || { echo "the resource section is writable: $rsrc"; exit 1; }
rsrc_at=$(i686-w64-mingw32-objdump -h "$exe" | awk '$2 == ".rsrc" {print "0x" $6}')
(( rsrc_at % 4096 == 0 )) || { echo "the resource section starts at $rsrc_at, not on a page of the file"; exit 1; }
echo "large-address-aware; .rsrc:$rsrc"
