#!/bin/sh
# ctest's fixture for the installer tests of the Windows build: signs the installer probe with
# a code-signing certificate made now, issued by a root made now that no Windows trusts.
#   sign_probe.sh FOLDER PROBE   leaves FOLDER/signed.exe (nothing when osslsigncode is missing)
set -eu
folder=$1
rm -rf "$folder"
mkdir -p "$folder"
cd "$folder"
if ! command -v osslsigncode >/dev/null; then
  echo "osslsigncode is not installed: the signed case is skipped"
  exit 0
fi
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=zerbavo test root" \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
  -keyout root.key -out root.pem 2>/dev/null
openssl req -new -newkey rsa:2048 -nodes -subj "/CN=zerbavo test publisher" \
  -keyout signer.key -out signer.csr 2>/dev/null
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' >signer.ext
openssl x509 -req -in signer.csr -CA root.pem -CAkey root.key -CAcreateserial -days 2 \
  -extfile signer.ext -out signer.pem 2>/dev/null
cat signer.pem root.pem >chain.pem
osslsigncode sign -certs chain.pem -key signer.key -n "zerbavo test" -in "$2" -out signed.exe >/dev/null
osslsigncode verify -CAfile root.pem -in signed.exe >/dev/null
