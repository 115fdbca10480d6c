#!/usr/bin/env bash
# signed_release_test.sh SOURCE_DIR BUILD_DIR PRODUCT.json: configures a build with a throwaway
# key in the environment and builds the installer: the installer verifies, and so does every
# program and DLL of the product inside its payload archive (signed before packing).
set -euo pipefail
src=$1 build=$2 product=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$build"
publisher=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["company"])' "$product")
"$src/tests/resources/signing/make_test_key.sh" "$build/key" "$publisher"
VELMORA_SIGN_PFX=$build/key/signer.p12 VELMORA_SIGN_PASS_FILE=$build/key/password \
  cmake -S "$src" -B "$build/tree" --preset mingw >/dev/null
cmake --build "$build/tree" --target VelmoraSetup -- -j"$(nproc)" >"$build/build.log" 2>&1 ||
  { tail -n 30 "$build/build.log"; fail "the signed build failed"; }

verify() { osslsigncode verify -CAfile "$build/key/ca.pem" -in "$1" 2>&1 | grep -q '^Signature verification: ok'; }
verify "$build/tree/app/VelmoraSetup.exe" || fail "the installer does not verify"
mkdir -p "$build/unpacked"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$build/tree/resources/payload/Velmora.zip" "$build/unpacked"
n=0
while IFS= read -r -d '' f; do
  verify "$f" || fail "$(basename "$f") in the payload does not verify"
  n=$((n + 1))
done < <(find "$build/unpacked" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
[ "$n" -gt 0 ] || fail "no program or DLL in the payload"
echo "signed and verified: the installer and $n programs and DLLs of its payload"
