#!/usr/bin/env bash
# signing_test.sh INSTALLER.exe PRODUCT.json OUT_DIR: signs a copy of the unsigned installer with
# scripts/sign and a throwaway key issued to the product's company, then checks the signature: it
# verifies against the throwaway CA, with SHA-256; its signer is the version block's company; the signing changed nothing but adding the
# signature (and the PE checksum); the unsigned file is untouched, and refused without a key; a
# changed byte fails verification. Leaves OUT_DIR/VelmoraSetup.exe for the test that runs it.
set -euo pipefail
unsigned=$1 product=$2 out=$3
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
fail() { echo "FAIL: $*" >&2; exit 1; }

# The company of the version block, read from the executable: the CompanyName string's value.
company=$(python3 - "$unsigned" <<'PY'
import sys
data = open(sys.argv[1], "rb").read()
key = "CompanyName\0".encode("utf-16-le")
at = data.index(key) + len(key)
at += -at % 4
end = at
while data[end:end + 2] != b"\0\0":
    end += 2
print(data[at:end].decode("utf-16-le"))
PY
)
[ -n "$company" ] || fail "no CompanyName in the version block"

rm -rf "$out"
mkdir -p "$out"
publisher=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["company"])' "$product")
"$top/tests/resources/signing/make_test_key.sh" "$out/key" "$publisher"
export VELMORA_SIGN_PFX=$out/key/signer.p12 VELMORA_SIGN_PASS_FILE=$out/key/password
before=$(sha256sum <"$unsigned")
signed=$out/VelmoraSetup.exe
cp "$unsigned" "$signed"
"$top/scripts/sign" "$signed"
[ "$(sha256sum <"$unsigned")" = "$before" ] || fail "the unsigned installer changed"

verify() { osslsigncode verify -CAfile "$out/key/ca.pem" -in "$1" 2>&1; }
report=$(verify "$signed") || { echo "$report"; fail "the signed installer does not verify"; }
echo "$report" | grep -E 'Message digest algorithm|Subject:|Signature verification'
grep -q '^Signature verification: ok' <<<"$report" || fail "no 'Signature verification: ok'"
grep -Eq '^Message digest algorithm *: SHA256' <<<"$report" || fail "the digest is not SHA-256"
signer=$(awk '/^Signer.s certificate:/ {s = 1} s && /Subject:/ {print; exit}' <<<"$report")
[[ $signer =~ /CN=([^/]*) ]] || fail "no signer subject: $signer"
[ "${BASH_REMATCH[1]}" = "$company" ] || fail "publisher '${BASH_REMATCH[1]}', version block '$company'"

# The unsigned build carries no signature, and signing only appended one: without it, the signed
# file is the unsigned one again, but for the PE checksum, which osslsigncode recomputes.
headers=$(i686-w64-mingw32-objdump -p "$unsigned")
grep -q '^Entry 4 00000000 00000000 Security Directory' <<<"$headers" ||
  fail "the unsigned installer has a security directory"
osslsigncode remove-signature -in "$signed" -out "$out/stripped.exe" >/dev/null
without_checksum() {
  python3 -c 'import struct,sys; d=bytearray(open(sys.argv[1],"rb").read()); f=struct.unpack_from("<I",d,0x3C)[0]+88; d[f:f+4]=bytes(4); sys.stdout.buffer.write(d)' "$1" | sha256sum
}
[ "$(without_checksum "$out/stripped.exe")" = "$(without_checksum "$unsigned")" ] ||
  fail "signing changed more than the signature and the checksum"

# Without a key scripts/sign refuses, and the file stays as it was.
cp "$unsigned" "$out/nokey.exe"
if env -u VELMORA_SIGN_PFX "$top/scripts/sign" "$out/nokey.exe" 2>/dev/null; then
  fail "signed without a key"
fi
cmp -s "$unsigned" "$out/nokey.exe" || fail "a refused signing changed the file"

# One changed byte of code: the digest no longer matches.
cp "$signed" "$out/tampered.exe"
printf '\xCC' | dd of="$out/tampered.exe" bs=1 seek=$((0x1000)) conv=notrunc status=none
if verify "$out/tampered.exe" >/dev/null; then fail "a tampered installer verifies"; fi
rm -f "$out/stripped.exe" "$out/nokey.exe" "$out/tampered.exe"
echo "signed: $(stat -c %s "$signed") bytes, unsigned: $(stat -c %s "$unsigned") bytes"
