#!/usr/bin/env bash
# Writes the two Word documents of the product, files/About.doc and files/Tutorial.doc, from
# their HTML sources in docs/. Needs LibreOffice Writer (apt-get install libreoffice-writer),
# which the build does not: run once after changing a source and commit the .doc files.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for name in About Tutorial; do
  # A private profile: no state of the user's own LibreOffice leaks into the documents.
  soffice -env:UserInstallation="file://$work/profile" --headless \
    --infilter="HTML (StarWriter)" --convert-to 'doc:MS Word 97' --outdir "$work" "$here/docs/$name.html"
  mv "$work/$name.doc" "$here/files/$name.doc"
done
