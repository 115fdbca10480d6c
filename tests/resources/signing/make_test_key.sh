#!/usr/bin/env bash
# make_test_key.sh DIR PUBLISHER: a throwaway CA (DIR/ca.pem) and a code-signing certificate
# issued by it to PUBLISHER, as DIR/signer.p12 with its password in DIR/password. Made afresh at
# every test run; no key is ever kept in the tree.
set -euo pipefail
dir=$1 publisher=$2
mkdir -p "$dir"
cd "$dir"
openssl rand -hex 16 >password
openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 -sha256 \
  -subj "/CN=Velmora Test Root CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -keyout signer.key -out signer.csr \
  -subj "/CN=$publisher/O=$publisher" 2>/dev/null
printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
  "extendedKeyUsage=codeSigning" >signer.ext
openssl x509 -req -in signer.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -sha256 \
  -extfile signer.ext -out signer.pem 2>/dev/null
openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile ca.pem -out signer.p12 \
  -passout file:password
rm -f ca.key signer.key signer.csr ca.srl
